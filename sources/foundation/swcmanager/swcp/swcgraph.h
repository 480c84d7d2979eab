#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SWCP
{
/// One point of a skeleton.
struct Vertex
{
    Vertex(int64_t id, int type, double x, double y, double z, float radius)
        : id(id), x(x), y(y), z(z), radius(radius), type(type)
    {
    }
    Vertex() = default;

    int64_t id = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    float radius = 0;
    /// The SWC structure type.
    int type = 0;
    /// The proofreading mark.
    bool visited = false;
};

struct Edge
{
    Edge(int64_t idParent, int64_t idChild) : idParent(idParent), idChild(idChild) {}
    Edge() = default;

    int64_t idParent = 0;
    int64_t idChild = 0;
};

/// A skeleton as files and readers hand it over.
struct Graph
{
    std::vector<int64_t> rootIDs;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    /// The comment lines of its file.
    std::vector<std::string> meta;
};
} // namespace SWCP
