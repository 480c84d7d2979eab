/*
 * Draws a fragment into one frame by descending the octree from the root into the children that
 * its transformed box touches. A node's block is loaded, changed and written after its touched
 * children, whose results are downsampled into it on the way back up. PaintFragment checks the
 * arguments first, since the painter relies on matching types and an invertible matrix.
 */
#include "foundation/voxels/conversion/fragmentpainter.h"

#include "foundation/voxels/conversion/conversionrun.h"
#include "foundation/voxels/conversion/voxelbox.h"
#include "foundation/voxels/voxeldispatch.h"
#include "projectfileio/project.h"

#include <cmath>

namespace
{
// Tests components, not whole voxels: (0, 5, 0) drawn over (7, 7, 7) leaves (7, 5, 7). Nothing is
// clipped, so the patch must fit into the target at `position`, and both must have the same
// component type and channel count.
void OverwriteWhereNotZero(Raster& target, const Raster& patch, glm::ivec3 position)
{
    const glm::ivec3 size = patch.GetSize();
    const int channels = patch.GetChannelCount();
    DispatchComponentType(patch.GetComponentType(), [&]<class T>() {
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
            {
                const T* in = patch.Row<T>(y, z);
                T* out = target.Row<T>(position.y + y, position.z + z) + position.x * channels;
                for (int i = 0; i < size.x * channels; ++i)
                    out[i] = in[i] != 0 ? in[i] : out[i];
            }
    });
}

class FragmentPainter
{
public:
    FragmentPainter(ProjectIO::Project project, const Raster& fragment, const glm::dmat4& transformation, int frame,
                    ConversionRun& run)
        : m_project(project),
          m_geometry(project.GetGeometry()),
          m_fragment(fragment),
          m_toFragment(glm::inverse(transformation)),
          m_frame(frame),
          m_run(run),
          m_touched(VoxelBox{glm::ivec3(0), fragment.GetSize()}
                        .Transform(transformation)
                        .Intersect({glm::ivec3(0), m_geometry.GetExtent()}))
    {
        // Leaves do not overlap, so the parts that PaintLeaf counts add up to this volume.
        m_run.ExpectWork(m_touched.GetVolume());
    }

    /// Brings a node up to date and returns its block.
    Raster Paint(glm::ivec3 cell, int depth)
    {
        const int node = ProjectIO::GetNodeAt(cell, depth);
        Raster block = LoadCopy(node);
        if (depth == m_geometry.pyramidHeight)
            PaintLeaf(block, cell);
        else
            for (int child = 0; child < ProjectIO::k_treeK; ++child)
            {
                const glm::ivec3 octant = Raster::GetMask(child);
                // An untouched child is skipped, and its octant keeps what the loaded parent block
                // already held.
                if (!GetTouched(2 * cell + octant, depth + 1).IsEmpty())
                    Paint(2 * cell + octant, depth + 1)
                        .DownSample2XInto(block, octant * m_geometry.blockSize / 2, glm::ivec3(0));
            }

        if (!m_project.WriteBlock(block, m_frame, node))
            throw std::runtime_error(m_project.GetLastError());
        return block;
    }

private:
    VoxelBox GetTouched(glm::ivec3 cell, int depth) const
    {
        // The cell's edge in full-resolution voxels. With blocks of 64, a pyramid height of 3 and
        // depth 1 it is 64 << 2 = 256, so cell 1 starts at voxel 256.
        const glm::ivec3 span = m_geometry.blockSize << (m_geometry.pyramidHeight - depth);
        return m_touched.Intersect(VoxelBox::At(cell * span, span));
    }

    Raster LoadCopy(int node)
    {
        if (m_frame >= m_project.GetFrameCount())
            return Raster::ConstructEmpty(m_fragment.GetDataType(), m_geometry.blockSize);
        const Raster stored = m_project.GetBlockSynchronous(m_frame, node, {}, false);
        // Going on would replace the unreadable block with one that lacks its old voxels.
        if (!stored.Valid())
            throw std::runtime_error("A block under the fragment is damaged");
        return stored.Crop(glm::ivec3(0), stored.GetSize());
    }

    void PaintLeaf(Raster& block, glm::ivec3 cell)
    {
        const VoxelBox box = GetTouched(cell, m_geometry.pyramidHeight);
        // The box is empty only if the root is itself a leaf and the fragment lies outside the
        // volume, as Paint filters children but not the root. Subtracting the cell's corner gives
        // a position in the block: voxel 70 in cell 1 of blocks of 64 becomes 6.
        if (!box.IsEmpty())
            OverwriteWhereNotZero(block, SampleNearest(m_fragment, m_toFragment, box),
                                  box.begin - cell * m_geometry.blockSize);
        m_run.CountWork(box.GetVolume());
    }

    ProjectIO::Project m_project;
    const ProjectIO::Geometry m_geometry;
    const Raster& m_fragment;
    const glm::dmat4 m_toFragment;
    const int m_frame;
    ConversionRun& m_run;
    // Initialised from m_geometry, so it has to be declared after it.
    const VoxelBox m_touched;
};
} // namespace

void PaintFragment(ProjectIO::Project project, const Raster& fragment, const glm::mat4& transformation, int frame,
                   ConversionRun& run)
{
    if (!fragment.Valid() || fragment.GetDataType() != project.GetRasterType())
        throw std::runtime_error("The fragment is not of the project's data type and channel count");
    if (frame < 0 || frame == std::numeric_limits<int>::max())
        throw std::runtime_error("The fragment's time point is out of range");
    const glm::dmat4 matrix(transformation);
    // Rejects determinants that are zero, subnormal, infinite or not a number, before the painter
    // inverts the matrix. A negative one, from a mirroring, passes.
    if (!std::isnormal(glm::determinant(matrix)))
        throw std::runtime_error("The fragment's transformation cannot be inverted");

    FragmentPainter(project, fragment, matrix, frame, run).Paint(glm::ivec3(0), 0);
}
