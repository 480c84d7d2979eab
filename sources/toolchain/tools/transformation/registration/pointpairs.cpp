/*
 * Gathers pairs of points and fits the transform that carries the first points onto the second
 * ones: a uniform scale, an orthogonal matrix and a translation. The list fills its last entry in
 * two steps, and the caller takes the complete pairs and hands them to FitPointPairs. There both
 * sets are centred, the ratio of their spreads gives the scale, and a singular value decomposition
 * gives the orientation. No result comes back when the points cannot define a scale or the matrix
 * is not finite.
 */
#include "toolchain/tools/transformation/registration/pointpairs.h"

#include <Eigen/LU>
#include <Eigen/SVD>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace
{
/// Below this share of the largest singular value, the smallest leaves the sign of its vectors free.
constexpr float k_planarRatio = 1e-6f;

struct Centred
{
    // The points are stored relative to this, so they sum to about zero.
    glm::vec3 centroid{0};
    std::vector<glm::vec3> points;
    float spread = 0; ///< The root-mean-square distance from the centroid.
};

template <class Pick>
Centred Centre(std::span<const TransformationPointPair> pairs, Pick pick)
{
    Centred set;
    // Needs at least one pair; FitPointPairs returns early on none.
    const float inverseCount = 1.0f / float(pairs.size());
    for (const TransformationPointPair& pair : pairs)
        set.centroid += pick(pair);
    set.centroid *= inverseCount;
    float sum = 0;
    for (const TransformationPointPair& pair : pairs)
    {
        set.points.push_back(pick(pair) - set.centroid);
        sum += glm::dot(set.points.back(), set.points.back());
    }
    // Points at x = 0 and x = 4 have their centroid at 2 and offsets of ±2; the squares sum to 8,
    // the mean is 4 and the spread 2.
    set.spread = std::sqrt(sum * inverseCount);
    return set;
}

Eigen::MatrixXf ToHomogeneousColumns(const std::vector<glm::vec3>& points, float scale)
{
    // One column per point with a 1 at the bottom. As the points are centred, the border of the
    // product of two such matrices is about zero.
    Eigen::MatrixXf matrix(4, points.size());
    for (size_t i = 0; i < points.size(); ++i)
        matrix.col(i) << points[i].x * scale, points[i].y * scale, points[i].z * scale, 1;
    return matrix;
}

/// U Vᵀ of the target-times-source covariance. The homogeneous row and column of the covariance only border its
/// 3 × 3 block, so the block alone is decomposed.
glm::mat4 FitRotation(const Eigen::MatrixXf& covariance)
{
    const Eigen::MatrixXf block = covariance.topLeftCorner(3, 3);
    const Eigen::JacobiSVD<Eigen::MatrixXf> svd(block, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::MatrixXf u = svd.matrixU();
    const Eigen::VectorXf& values = svd.singularValues();
    Eigen::MatrixXf rotation = u * svd.matrixV().transpose();
    // Values come largest first. Points in one plane leave the last pair of vectors free in sign.
    if (values[2] < k_planarRatio * values[0] && rotation.determinant() < 0)
    {
        // Turning the last column round changes the determinant from -1 to 1. It hardly affects
        // the fit, because the singular value that belongs to it is next to nothing.
        u.col(2) = -u.col(2);
        rotation = u * svd.matrixV().transpose();
    }

    glm::mat4 result(1);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result[column][row] = rotation(row, column);
    return result;
}

bool IsFinite(const glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!std::isfinite(matrix[column][row]))
                return false;
    return true;
}
} // namespace

void PointPairList::Clear()
{
    // One empty entry always waits at the end for Place to fill.
    m_entries.assign(1, {});
    m_isAwaitingSecond = false;
}

bool PointPairList::Place(const glm::vec3& point)
{
    // A full list refuses the point and keeps its state.
    if (IsFull())
        return false;
    if (m_isAwaitingSecond)
    {
        m_entries.back().second = point;
        // Opens the next entry once a pair is complete: placing A, B and C leaves {A, B} and {C,
        // unset}.
        m_entries.emplace_back();
    }
    else
        m_entries.back().first = point;
    m_isAwaitingSecond = !m_isAwaitingSecond;
    return true;
}

std::vector<TransformationPointPair> PointPairList::TakeCompletePairs()
{
    // Drops the open entry, half filled or empty. Call this once per round, and Clear before
    // placing again, since Place relies on that entry.
    if (!m_entries.empty())
        m_entries.pop_back();
    m_isAwaitingSecond = false;
    return m_entries;
}

std::optional<glm::mat4> FitPointPairs(std::span<const TransformationPointPair> pairs)
{
    if (pairs.empty())
        return std::nullopt;
    const Centred source = Centre(pairs, [](const TransformationPointPair& pair) { return pair.first; });
    const Centred target = Centre(pairs, [](const TransformationPointPair& pair) { return pair.second; });
    // Written as a negation so that NaN is turned down as well. A single pair, or points that all
    // coincide, has no spread and yields no fit.
    if (!(source.spread > 0) || !(target.spread > 0))
        return std::nullopt;

    // Source points spread by 2 and target points spread by 6 give a scale of 3.
    const float scale = target.spread / source.spread;
    // The target stands on the left, so the decomposition turns source directions into target
    // directions; swapping the two would give the inverse.
    const Eigen::MatrixXf covariance =
        ToHomogeneousColumns(target.points, 1) * ToHomogeneousColumns(source.points, scale).transpose();
    // Read from the right: the source centroid moves to the origin, the points are scaled and
    // turned there, and then move to the target centroid.
    const glm::mat4 result = glm::translate(glm::mat4(1), target.centroid) * FitRotation(covariance) *
                             glm::scale(glm::mat4(1), glm::vec3(scale)) *
                             glm::translate(glm::mat4(1), -source.centroid);
    return IsFinite(result) ? std::optional(result) : std::nullopt;
}
