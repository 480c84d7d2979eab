#include "foundation/meshset/formats/meshfiles.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <mutex>
#include <stdexcept>

namespace MeshFiles
{
namespace
{
constexpr double k_linearDeflection = 1.0; ///< In the model's unit.
constexpr double k_angularDeflection = 0.5;

void AppendFace(const TopoDS_Face& face, MeshAttributes& mesh)
{
    TopLoc_Location location;
    const Handle(Poly_Triangulation) triangles = BRep_Tool::Triangulation(face, location);
    for (int i = 1; !triangles.IsNull() && i <= triangles->NbTriangles(); ++i)
    {
        int a, b, c;
        triangles->Triangle(i).Get(a, b, c);
        if (face.Orientation() == TopAbs_REVERSED)
            std::swap(b, c);
        for (const int node : {a, b, c})
        {
            const gp_Pnt point = triangles->Node(node).Transformed(location.Transformation());
            mesh.indices.push_back(uint32_t(mesh.positions.size()));
            mesh.positions.emplace_back(point.X(), point.Y(), point.Z());
        }
    }
}

MeshAttributes Triangulate(const std::string& path)
{
    STEPControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
        throw std::runtime_error("Failed loading the stp file.");
    reader.TransferRoots();

    MeshAttributes mesh;
    for (int i = 1; i <= reader.NbShapes(); ++i)
    {
        const TopoDS_Shape shape = reader.Shape(i);
        const BRepMesh_IncrementalMesh mesher(shape, k_linearDeflection, false, k_angularDeflection, false);
        for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next())
            AppendFace(TopoDS::Face(faces.Current()), mesh);
    }
    if (mesh.indices.empty())
        throw std::runtime_error("No triangulation on the shape");
    return mesh;
}
} // namespace

Model LoadSTEP(const std::string& path)
{
    // Open CASCADE's STEP reader keeps its settings in globals.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    try
    {
        return {Triangulate(path), {}};
    }
    catch (const Standard_Failure& failure)
    {
        throw std::runtime_error(std::string("Failed loading the stp file. ") + failure.GetMessageString());
    }
}
} // namespace MeshFiles
