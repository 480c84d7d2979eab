/*
 * Holds a project's measured lengths and angles in memory and carries each edit on to the database
 * and the session. An edit drops both hands' selections, changes a list, stores the change if
 * MayStoreEdits allows it, and then publishes the entire list. The selections are raw pointers
 * into the lists, so they must not survive a change that moves elements. Label points match the
 * first lengths place by place, so a length and its point have to be removed together. In the
 * other direction, FollowSession takes over the shared lists, and reloads the project's own from
 * the database when the session has ended.
 */
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"

#include "foundation/measuringtoolmanager/dualtransformation.h"
#include "foundation/measuringtoolmanager/measurements/measurementfiles.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "projects/editpolicy.h"
#include "projects/features/projectfeatureregistry.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

using Measurements::Transaction;

namespace
{
// In the room's units.
constexpr float k_reach = 0.01f;
// The w of 0 makes this a direction: GetLabelOffset turns and scales it by the matrix, but the
// translation drops out.
constexpr glm::vec4 k_labelOffset{0, 0, -0.012f, 0};

// Compares before assigning so that an unchanged list keeps its storage, and with it the pointers
// that a selection holds. The result tells the caller whether those pointers have become invalid.
template <class T>
bool TakeIfDifferent(T& own, T shared)
{
    if (own == shared)
        return false;
    own = std::move(shared);
    return true;
}

const bool k_registered = ProjectFeatureRegistry::Register<MeasuringToolManager>("measurements");
} // namespace

// None of these pointers is owned. The destructor still takes objects out of m_scene, so the scene
// must outlive the manager.
void MeasuringToolManager::Attach(const ProjectServices& services)
{
    m_session = services.session;
    m_world = services.world;
    m_narration = services.narration;
    m_scene = services.scene;
    m_textFactory = services.labels;
    m_project = &services.project;
}

void MeasuringToolManager::Update(const FeatureFrame& frame) { Update(frame.geometry, m_project, m_textFactory); }

void MeasuringToolManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

// The kind decides what the untyped item is cast to, so the two must be set together. The result
// points into the measurement itself: writing through it moves the point.
glm::vec3* MeasuringToolManager::Selection::GetPosition() const
{
    if (!item)
        return nullptr;
    if (kind == LengthAnchor)
        return &static_cast<Anchor*>(item)->position;

    auto& angle = *static_cast<AngleAnchor*>(item);
    return pointNumber == 1 ? &angle.position : pointNumber == 2 ? &angle.ref1 : &angle.ref2;
}

MeasuringToolManager::MeasuringToolManager() : m_scaleBar(std::make_shared<InteractiveCuboidDualTransformation>()) {}

MeasuringToolManager::~MeasuringToolManager()
{
    // Goes through RemoveLabelPoint, which also detaches the callbacks that capture this manager.
    RemoveLabelPositions();
    // A hand may still hold it.
    m_scaleBar->SetTransformChangedCallback({});
    if (m_scene)
        m_scene->RemoveObject(m_scaleBar);
}

// Everything old is emptied before loading. If a damaged record throws, the manager already refers
// to the new database and shows nothing of the previous one.
void MeasuringToolManager::InjectDB(ProjectIO::DBAccessor db)
{
    m_db = db;
    m_selections = {};
    m_lengthMeasurements.clear();
    m_angleMeasurements.clear();
    RemoveLabelPositions();

    Measurements::StoredLengths stored = Measurements::LoadLengths(m_db);
    m_lengthMeasurements = std::move(stored.lengths);
    m_angleMeasurements = Measurements::LoadAngles(m_db);
    // Lengths and numbers run in parallel, but a place is not a number. If record 2 was skipped,
    // lengths 0 and 1 carry the numbers 1 and 3, and the label of the second is looked up under 3.
    // Calling back() is valid because a loaded length has at least two anchors.
    for (size_t i = 0; m_session && i < stored.numbers.size(); ++i)
    {
        const glm::vec3 belowEnd = m_lengthMeasurements[i].back().position + GetLabelOffset();
        CreateLabelPoint(stored.numbers[i],
                         Measurements::LoadLabelPosition(m_db, stored.numbers[i]).value_or(belowEnd));
    }
}

float MeasuringToolManager::ComputeAngle(const glm::vec3& a, const glm::vec3& vertex, const glm::vec3& b)
{
    return Measurements::ComputeAngle(a, vertex, b);
}

// Editing

void MeasuringToolManager::StoreEndEdit(MeasurementList list, int storedBefore, const EndEdit& edit)
{
    if (!MayStoreEdits(m_session))
        return;
    const bool isLengths = list == MeasurementList::Lengths;
    const int stored = isLengths ? Measurements::GetStoredLengthCount(m_db) : Measurements::GetStoredAngleCount(m_db);
    // Example: records 1 and 3, with a gap at 2, load as two lengths. Adding a third passes a
    // storedBefore of 2, but the highest stored number is 3, so the list is rewritten as 1 to 3
    // instead of pushing a number already in use.
    if (stored == storedBefore)
    {
        Transaction transaction(m_db);
        edit(transaction);
        transaction.Commit();
    }
    else if (isLengths)
        StoreAllLengths();
    else
        Transaction(m_db).ReplaceAngles(m_angleMeasurements).Commit();
}

void MeasuringToolManager::AddLengthMeasurement(std::vector<glm::vec3> positions, std::vector<float> segmentLengths)
{
    Measurements::Length length = Measurements::MakeLength(positions);
    // The caller's segment lengths take precedence over the measured ones as far as they reach;
    // surplus values are ignored and missing ones leave the measured length.
    for (size_t i = 0; i < std::min(length.size(), segmentLengths.size()); ++i)
        length[i].segmentLength = segmentLengths[i];
    // Must follow the loop, since the sums build on the replaced segments: 0, 2 and 3 accumulate
    // to 0, 2 and 5.
    Measurements::Accumulate(length);

    // Cleared before push_back, which may reallocate the list and leave Selection::measurement
    // dangling.
    m_selections = {};
    m_lengthMeasurements.push_back(length);
    const int number = int(m_lengthMeasurements.size());
    StoreEndEdit(MeasurementList::Lengths, number - 1,
                 [number, &length](Transaction& transaction) { transaction.PushLength(number, length); });
    PublishLengths();
}

void MeasuringToolManager::RemoveLastLengthMeasurement()
{
    const int number = int(m_lengthMeasurements.size());
    m_selections = {};
    // With an empty list nothing is stored, but the list is still published.
    if (number > 0)
    {
        m_lengthMeasurements.pop_back();
        // After pop_back the size equals the place of the removed length. If that length had no
        // label point, the place lies past the end and the call does nothing.
        RemoveLabelPoint(m_lengthMeasurements.size());
        StoreEndEdit(MeasurementList::Lengths, number,
                     [number](Transaction& transaction) { transaction.PopLength(number); });
    }
    PublishLengths();
}

void MeasuringToolManager::AddAngleMeasurement(const glm::vec3& ref1, const glm::vec3& vertex, const glm::vec3& ref2)
{
    m_selections = {};
    m_angleMeasurements.push_back(Measurements::MakeAngle(ref1, vertex, ref2));
    const int number = int(m_angleMeasurements.size());
    StoreEndEdit(MeasurementList::Angles, number - 1, [this, number](Transaction& transaction) {
        transaction.PushAngle(number, m_angleMeasurements.back());
    });
    PublishAngles();
}

void MeasuringToolManager::RemoveLastAngleMeasurement()
{
    const int number = int(m_angleMeasurements.size());
    m_selections = {};
    if (number > 0)
    {
        m_angleMeasurements.pop_back();
        StoreEndEdit(MeasurementList::Angles, number,
                     [number](Transaction& transaction) { transaction.PopAngle(number); });
    }
    PublishAngles();
}

void MeasuringToolManager::ClearLengthMeasurements()
{
    m_selections = {};
    m_lengthMeasurements.clear();
    // Has to precede StoreAllLengths, which writes a position for each point still present.
    RemoveLabelPositions();
    if (MayStoreEdits(m_session))
        StoreAllLengths();
    PublishLengths();
}

void MeasuringToolManager::ClearAngleMeasurements()
{
    m_selections = {};
    m_angleMeasurements.clear();
    if (MayStoreEdits(m_session))
        Transaction(m_db).ReplaceAngles({}).Commit();
    PublishAngles();
}

// Returns the hand's slot in m_selections, so the result is not null even if nothing is near; its
// item is null then. The next call for the same hand overwrites it.
MeasuringToolManager::Selection* MeasuringToolManager::SelectNearest(glm::vec3 worldPoint, bool hand)
{
    const glm::mat4 toWorld = m_project ? m_project->GetTransformation()->GetCorrectedTransform() : glm::mat4(1);
    Selection& nearest = m_selections[hand] = {};
    float least = k_reach;
    const auto consider = [&](const Selection& candidate) {
        const float distance = glm::distance(glm::vec3(toWorld * glm::vec4(*candidate.GetPosition(), 1)), worldPoint);
        // Starting from k_reach, the strict comparison leaves out a point exactly at that
        // distance. On a tie the first one found stays, so lengths win over angles.
        if (distance < least)
        {
            least = distance;
            nearest = candidate;
        }
    };

    for (std::vector<Anchor>& length : m_lengthMeasurements)
        for (Anchor& anchor : length)
            consider({&anchor, LengthAnchor, &length, 0});
    for (AngleAnchor& angle : m_angleMeasurements)
        for (const int pointNumber : {1, 2, 3})
            consider({&angle, AnglePoint, nullptr, pointNumber});
    return &nearest;
}

void MeasuringToolManager::DeleteSelected(bool hand)
{
    // A copy, because both slots are emptied before the erase: the other hand may point at an
    // element that is about to move.
    const Selection selected = m_selections[hand];
    if (!selected.item)
        return;

    m_selections = {};
    if (selected.kind == LengthAnchor)
    {
        // The pointer difference gives the index, and holds only while the list has not been
        // reallocated since the selection.
        const ptrdiff_t place = selected.measurement - m_lengthMeasurements.data();
        m_lengthMeasurements.erase(m_lengthMeasurements.begin() + place);
        RemoveLabelPoint(size_t(place));
    }
    else
    {
        const ptrdiff_t place = static_cast<AngleAnchor*>(selected.item) - m_angleMeasurements.data();
        m_angleMeasurements.erase(m_angleMeasurements.begin() + place);
    }
    // Erasing from the middle shifts the numbers of all later measurements, so everything is
    // stored again.
    SaveAll();
}

void MeasuringToolManager::SaveAll()
{
    // Only the sums are renewed. Segment lengths are taken as they stand, so a tool that moves an
    // anchor has to update them before it calls this; angles are computed from their points.
    for (std::vector<Anchor>& length : m_lengthMeasurements)
        Measurements::Accumulate(length);
    for (AngleAnchor& angle : m_angleMeasurements)
        angle.angle = ComputeAngle(angle.ref1, angle.position, angle.ref2);

    if (MayStoreEdits(m_session))
    {
        StoreAllLengths();
        Transaction(m_db).ReplaceAngles(m_angleMeasurements).Commit();
    }
    PublishAngles();
    PublishLengths();
}

/// The labels take their lengths' new numbers in the same write.
void MeasuringToolManager::StoreAllLengths()
{
    Transaction transaction(m_db);
    // Old positions are cleared before new ones are put. With three labelled lengths, deleting the
    // first moves labels 2 and 3 to 1 and 2, and the entry under 3 must not remain.
    transaction.ReplaceLengths(m_lengthMeasurements).ClearLabelPositions();
    int number = 0;
    for (const LabelPoint& point : m_labelPoints)
    {
        // The release callback reads this index later, so it must follow the renumbering.
        point->SetIndex(++number);
        transaction.PutLabelPosition(number, point->GetSecondPosition());
    }
    transaction.Commit();
}

// Label points

glm::vec3 MeasuringToolManager::GetLabelOffset() const
{
    return m_project->GetTransformation()->GetInverseCorrectedTransform() * k_labelOffset;
}

void MeasuringToolManager::AddLabelPosition(glm::vec3 position)
{
    const int number = int(m_lengthMeasurements.size());
    // A point is added only if each earlier length has one, which keeps place and length aligned:
    // a third length needs exactly two points before it.
    if (!m_session || m_session->IsActiveState() || std::ssize(m_labelPoints) + 1 != number)
        return;

    CreateLabelPoint(number, position + GetLabelOffset());
    if (MayStoreEdits(m_session))
        Transaction(m_db).PutLabelPosition(number, m_labelPoints.back()->GetSecondPosition()).Commit();
}

void MeasuringToolManager::CreateLabelPoint(int index, const glm::vec3& position)
{
    // The callbacks below capture this reference. It stays valid when the vector grows, because
    // the vector holds shared pointers and the point itself does not move.
    auto& point = *m_labelPoints.emplace_back(std::make_shared<InteractivePointDualTransformation>(index));
    point.SetPosition(m_project->GetTransformation()->LocalToWorld(position));
    // The point keeps two placements: its position in the room, which a hand moves, and this one
    // in project coordinates, which is stored. The callback derives the second from the first.
    point.SetSecondTransformation(position, glm::mat4(1));
    point.SetRadius(k_reach);
    point.SetTransformChangedCallback([this, &point] {
        point.SetSecondTransformation(m_project->GetTransformation()->WorldToLocal(point.GetPosition()), glm::mat4(1));
    });
    point.SetOnRelease(
        [this, &point] { Transaction(m_db).PutLabelPosition(point.GetIndex(), point.GetSecondPosition()).Commit(); });
    m_scene->AddObject(m_labelPoints.back());
}

void MeasuringToolManager::RemoveLabelPoint(size_t place)
{
    // An ordinary case, since lengths beyond the labelled ones have no point.
    if (place >= m_labelPoints.size())
        return;

    // A hand may hold on to the point after it has left the scene.
    const LabelPoint& point = m_labelPoints[place];
    point->SetTransformChangedCallback({});
    point->SetOnRelease({});
    m_scene->RemoveObject(point);
    // Comes last because point refers to the element being erased.
    m_labelPoints.erase(m_labelPoints.begin() + ptrdiff_t(place));
}

// Leaves the stored positions alone, so InjectDB can restore the points after a session.
void MeasuringToolManager::RemoveLabelPositions()
{
    while (!m_labelPoints.empty())
        RemoveLabelPoint(m_labelPoints.size() - 1);
}

// The session

void MeasuringToolManager::PublishLengths()
{
    if (m_session)
        m_session->UpdateLengthMeasurements(m_lengthMeasurements);
}

void MeasuringToolManager::PublishAngles()
{
    if (m_session)
        m_session->UpdateAngleMeasurements(m_angleMeasurements);
}

void MeasuringToolManager::FollowSession()
{
    // Needs the m_world set by Attach. Shared lists are taken only when marked dirty and while no
    // tool has switched them off.
    if (const StateSync::WorldState& world = *m_world; m_applySharedState && world.m_isDirty)
    {
        namespace Sections = StateSync::Sections;
        if (TakeIfDifferent(m_angleMeasurements, world.m_buffer.GetSlot(Sections::AngleMeasurements)))
            m_selections = {};
        if (TakeIfDifferent(m_lengthMeasurements, world.m_buffer.GetSlot(Sections::LengthMeasurements)))
            m_selections = {};
        // Runs at each dirty state, even if both lists were equal.
        RemoveLabelPositions();
    }

    if (!m_sharedMeasurements.HasEnded(m_session, m_narration))
        return;
    // A damaged record is logged here instead of ending the frame update with an exception; the
    // lists then hold what was loaded before it.
    try
    {
        InjectDB(m_db);
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not load the project's measurements: %s", error.what());
    }
}

// Files

bool MeasuringToolManager::DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    // Writes the lists in memory, which during a session may be the shared ones, and not what the
    // database holds.
    return Measurements::WriteCSV(path, frame, m_lengthMeasurements);
}

bool MeasuringToolManager::DumpJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return Measurements::WriteJSON(path, frame, m_lengthMeasurements, m_angleMeasurements);
}

bool MeasuringToolManager::IngestCSV(const boost::filesystem::path& path)
{
    // The import goes into the database first and memory is then reloaded from it, so a failed
    // import leaves lists, selections and label points as they were.
    if (!Measurements::ImportCSV(m_db, path))
        return false;
    InjectDB(m_db);
    return true;
}

bool MeasuringToolManager::IngestJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    if (!Measurements::ImportJSON(m_db, path, frame))
        return false;
    InjectDB(m_db);
    return true;
}
