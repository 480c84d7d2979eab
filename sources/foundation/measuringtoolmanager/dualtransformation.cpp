/*
 * Keeps an object's pose in project coordinates and builds the scale bar's matrix from it.
 */
#include "foundation/measuringtoolmanager/dualtransformation.h"

#include "zrframework/zrassert.h"

#include <glm/gtc/matrix_transform.hpp>

template <class Base>
void DualTransformation<Base>::SetSecondTransformation(const glm::vec3& position, const glm::mat4& rotation)
{
    m_secondPosition = position;
    m_secondRotation = rotation;
    QZASSERT(m_secondRotation[3][3] == 1.f, "rotationMatrix[3][3] is not 1.f");
}

// The template's member is defined here, so each base in use needs its instantiation here to link.
template class DualTransformation<InteractivePoint>;
template class DualTransformation<InteractiveCuboid>;

glm::mat4 InteractiveCuboidDualTransformation::GetSecondMatrix() const
{
    return glm::scale(glm::translate(glm::mat4(1), m_secondPosition) * m_secondRotation, glm::vec3(m_secondScale));
}
