// The little of GLM that hosts see. Its other types (vec4, quat, mat4, ...) stay undeclared, so they cross as opaque
// handles and fields of those types are read and written by copy.

%{
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
%}

namespace glm
{
template <typename T, int Precision> struct tvec2
{
    tvec2(T x, T y);
    T x, y;
};

template <typename T, int Precision> struct tvec3
{
    tvec3(T x, T y, T z);
    T x, y, z;
};

typedef tvec2<int, glm::highp> ivec2;
typedef tvec3<int, glm::highp> ivec3;
typedef tvec2<float, glm::highp> vec2;
typedef tvec3<float, glm::highp> vec3;
}

%template(ivec2) glm::tvec2<int, glm::highp>;
%template(ivec3) glm::tvec3<int, glm::highp>;
%template(vec2) glm::tvec2<float, glm::highp>;
%template(vec3) glm::tvec3<float, glm::highp>;
