#include "foundation/meshset/formats/meshfiles.h"
#include "platform/signalhandlers.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <OSD.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <XSControl_WorkSession.hxx>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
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

/// The first failure that reading the file noted. The reader goes on past entities it could not read, and what it
/// makes of the rest is a guess.
std::optional<std::string> FindReadFailure(STEPControl_Reader& reader)
{
    const Interface_CheckIterator checks = reader.WS()->ModelCheckList();
    for (checks.Start(); checks.More(); checks.Next())
        if (checks.Value()->HasFailed())
            return checks.Value()->CFail(1);
    return std::nullopt;
}

bool IsPartOfNumber(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'E' || c == 'e' || c == '+' || c == '-';
}

/// A real number of the file, such as "1.E400", that the reader takes for infinity.
bool IsNonFiniteReal(const std::string& token)
{
    if (token.find('.') == std::string::npos)
        return false;
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    return end == token.c_str() + token.size() && !std::isfinite(value);
}

/// The transfer and the mesher never end on a point or a length that is not finite. Texts are passed over.
bool HasNonFiniteReal(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string token;
    bool isInText = false;
    for (auto character = std::istreambuf_iterator<char>(file); character != std::istreambuf_iterator<char>();
         ++character)
    {
        const char c = *character;
        if (c == '\'')
            isInText = !isInText;
        else if (!isInText && IsPartOfNumber(c))
        {
            token += c;
            continue;
        }
        if (IsNonFiniteReal(token))
            return true;
        token.clear();
    }
    return IsNonFiniteReal(token);
}

STEPControl_Reader& Read(const std::string& path, STEPControl_Reader& reader)
{
    constexpr const char* k_failure = "Failed loading the stp file.";
    if (HasNonFiniteReal(path))
        throw std::runtime_error(std::string(k_failure) + " A number in it is not finite.");
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
        throw std::runtime_error(k_failure);
    if (const std::optional<std::string> failure = FindReadFailure(reader))
        throw std::runtime_error(std::string(k_failure) + " " + *failure);
    return reader;
}

MeshAttributes Triangulate(const std::string& path)
{
    STEPControl_Reader reader;
    Read(path, reader).TransferRoots();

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

    // Under its own signal handlers, a fault inside Open CASCADE jumps back to the handler on this stack and becomes a
    // Standard_Failure, so that a damaged file is refused instead of ending the process.
    const Platform::KeptSignalHandlers kept;
    OSD::SetSignal(OSD_SignalMode_Set, false);
    Platform::KeptSignalHandlers::MoveFaultHandlersToSpareStack();
    try
    {
        OCC_CATCH_SIGNALS
        return {Triangulate(path), {}};
    }
    catch (const Standard_Failure& failure)
    {
        throw std::runtime_error(std::string("Failed loading the stp file. ") + failure.GetMessageString());
    }
}
} // namespace MeshFiles
