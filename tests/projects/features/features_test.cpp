/*
 * Checks two properties of a project's features: projects open side by side share none of them,
 * and one unreadable record in a project's database keeps only its own feature from loading. The
 * first test runs a table of getters over two open projects and gathers the addresses in a set.
 * The second adds data through the live managers, overwrites a record behind their backs, then
 * reopens the project and compares the log with what came back.
 */
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/dvid/dvidgrabber.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "foundation/labelmanager/labelmanager.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshreviewpointmanager.h"
#include "foundation/molecules/manager/pdbmanager.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/swcmanager/swcmanager.h"
#include "projectfileio/project.h"
#include "projects/raycaster/raycaster.h"
#include "support/application/volumetest.h"
#include "support/base/logcapture.h"

#include <set>

namespace
{
using Getter = const void* (*)(const BaseProject&);

/// Each feature as the bindings reach it.
const std::vector<Getter> k_getters = {
    [](const BaseProject& p) -> const void* { return p.GetCountProofreader(); },
    [](const BaseProject& p) -> const void* { return p.GetCountingPointManager(); },
    [](const BaseProject& p) -> const void* { return p.GetCutPlaneManager(); },
    [](const BaseProject& p) -> const void* { return p.GetDVIDGrabber(); },
    [](const BaseProject& p) -> const void* { return p.GetDecoratorToolManager(); },
    [](const BaseProject& p) -> const void* { return p.GetDrawingManager(); },
    [](const BaseProject& p) -> const void* { return p.GetLabelManager(); },
    [](const BaseProject& p) -> const void* { return p.GetMeasuringToolManager(); },
    [](const BaseProject& p) -> const void* { return p.GetMeshManager(); },
    [](const BaseProject& p) -> const void* { return p.GetMeshReviewPointManager(); },
    [](const BaseProject& p) -> const void* { return p.GetOnionTrackingManager(); },
    [](const BaseProject& p) -> const void* { return p.GetPDBManager(); },
    [](const BaseProject& p) -> const void* { return p.GetPointTraceManager(); },
    [](const BaseProject& p) -> const void* { return p.GetROIManager(); },
    [](const BaseProject& p) -> const void* { return p.GetRayCaster(); },
    [](const BaseProject& p) -> const void* { return p.GetSWCManager(); },
    [](const BaseProject& p) -> const void* { return p.GetSlabManager(); },
};

using ProjectFeatures = VolumeTest;
} // namespace

TEST_F(ProjectFeatures, EachProjectHasOneOfEveryFeatureOfItsOwn)
{
    // Both projects stay open until the end, so two equal addresses cannot come from memory reused
    // after one of them closed.
    const BaseProject* projects[] = {&Open(), &Attach({.name = "second"})};
    std::set<const void*> features;
    for (const BaseProject* project : projects)
    {
        // The second member of insert's result is false for an address already in the set, so a
        // feature shared by the projects, or one object returned by two getters, fails here.
        for (const Getter getter : k_getters)
            EXPECT_TRUE(features.insert(getter(*project)).second);
    }
    // A single null would pass the insertions as one more distinct address, so it is looked for
    // separately.
    EXPECT_FALSE(features.contains(nullptr));
    // With 17 getters this asks for 34 addresses. The count follows the table, so a new feature
    // needs no more than its getter there.
    EXPECT_EQ(features.size(), 2 * k_getters.size());
}

TEST_F(ProjectFeatures, ADamagedRecordCostsOnlyItsOwnFeature)
{
    Open();
    // One entry in each of three features, so that a size of 1 below means that its record was
    // both stored and read back.
    Volume().GetCountingPointManager()->InsertPoint({1, 2, 3}, 2);
    Volume().GetMeasuringToolManager()->AddLengthMeasurement({{0, 0, 0}, {3, 4, 0}}, {0, 5});
    Volume().GetDecoratorToolManager()->PushArrow({2, 4, 6, 1}, {4, 4, 6, 1}, 0.5f, {1, 2, 3, 4});
    ProjectIO::DBAccessor database = Volume().GetProjectFile().GetDBAccessor();
    database.PutRaw("default::tracking::Blue", "?");

    // The capture has to exist before the project is reopened, since the messages counted come
    // from loading.
    LogCapture log;
    VoxelProject& volume = Reopen();
    EXPECT_EQ(log.Count("Could not load the project's point traces"), 1) << log.GetText();
    // The shorter text also matches the message counted above, so a total of 1 means that no other
    // feature reported a failure.
    EXPECT_EQ(log.Count("Could not load"), 1) << log.GetText();
    EXPECT_EQ(volume.GetCountingPointManager()->GetCountPointList().size(), 1);
    EXPECT_EQ(volume.GetMeasuringToolManager()->GetLengthMeasurements().size(), 1);
    EXPECT_EQ(volume.GetDecoratorToolManager()->GetArrowContainer().size(), 1);
}
