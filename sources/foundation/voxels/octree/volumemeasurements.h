#pragma once

#include "foundation/voxels/octree/maskoctree.h"
#include "foundation/voxels/octree/octreedriver.h"

#include <span>
#include <vector>

/// Measures, on the graphics card, the blocks that the view has just drawn. A voxel counts for the space it covers, so
/// results hardly depend on the levels that happen to be shown. Frame thread only.
class VolumeMeasurements
{
public:
    /// A request stands until it has been served.
    struct Requests
    {
        bool histogram = false;
        OctreeDriver::HistogramMode histogramMode = OctreeDriver::PlainHistogram;
        bool histogramOfMask = false;
        bool colocalisation = false;
        bool maskVolumes = false;
        bool rayProfiles = false;
        bool cullMask = false;

        uint16_t maskID = 1;
        glm::vec2 autoWindowSaturated{0};
    };

    struct Results
    {
        std::vector<glm::vec4> histogram;
        glm::vec4 averageIntensities{0};
        float porosity = 0;
        bool isHistogramReady = false;

        std::vector<uint16_t> intensities;
        bool isIntensityListReady = false;

        glm::vec2 colocalisation{0};
        bool isColocalisationReady = false;

        std::vector<float> maskVolumes = std::vector<float>(MaskEditor::k_labelCount);
    };

    static constexpr int k_binCount = 256;

    VolumeMeasurements(OctreeContext& context, MaskOctree& masks) : m_context(context), m_masks(masks) {}

    /// Serves the first of the requests, in the order of their declaration. The nodes are resident.
    void ServeOneRequest(std::span<const TreeNode> nodes);

    Requests m_requests;
    Results m_results;

private:
    using Nodes = std::span<const TreeNode>;

    void MeasureHistogram(Nodes nodes);
    void ListIntensities(std::span<const double> volumes);
    void AdjustRender(OctreeDriver::HistogramMode mode, const std::vector<std::vector<double>>& shares);
    void PublishHistogram(const std::vector<std::vector<double>>& shares);
    void MeasureColocalisation(Nodes nodes);
    void MeasureMaskVolumes(Nodes nodes);
    void MeasureRayProfiles(Nodes nodes);
    int PrepareRays(IRayProfileTarget& rays, int coarsestLevel) const;
    void CullMask(Nodes nodes);

    void Prepare(const ZR::Program& program, bool rawData) const;
    void Dispatch(const ZR::Program& program, const TreeNode& node);
    std::vector<double> CountVolumes(const ZR::Program& program, int binding, Nodes nodes, size_t countersPerBlock,
                                     bool withExtraCounter = false);

    OctreeContext& m_context;
    MaskOctree& m_masks;
};
