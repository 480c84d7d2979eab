// Scripts see one vector more than C# hosts do: vec4, the cut planes of Vec4List, is a class of its own here.

namespace glm
{
template <typename T, int Precision> struct tvec4
{
    tvec4(T x, T y, T z, T w);
    T x, y, z, w;
};

typedef tvec4<float, glm::highp> vec4;
}

%template(vec4) glm::tvec4<float, glm::highp>;
