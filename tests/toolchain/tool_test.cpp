/*
 * Builds tools from small XML descriptions and checks how they pass on input, which components
 * they keep, and how parameters, spare controllers, controller models and labels are worked out.
 * Components are created by class name through the registry, so the test classes register
 * themselves before any test runs. `Build` turns component elements into a finished tool, and
 * listeners leave their letter in the controller's name, which makes the order of calls readable
 * as a string. The remaining tests call a parser or a geometry function directly and compare with
 * numbers worked out by hand.
 */
#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/controllerconstants.h"
#include "toolchain/controllermodel.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/toolfactory/toolfactory.h"
#include "toolchain/toolfactory/toolparameters.h"
#include "toolchain/toolscene.h"
#include "toolchain/tooltest.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>
#include <gmock/gmock.h>
#include <pugixml.hpp>

namespace
{
/// Answers a press as its attribute "consumes" says.
template <char Letter>
struct Listener : ToolComponent
{
    using ToolComponent::ToolComponent;

    // A missing attribute reads as false, so a listener lets events pass unless it is told
    // otherwise.
    void Init(const pugi::xml_node& element) override { consumes = element.attribute("consumes").as_bool(); }
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button) override
    {
        // The name serves as a log: whoever hears the press appends a letter, so "cb" means that c
        // heard it before b.
        controller->name += Letter;
        return consumes;
    }

    bool consumes = false;
};

// A second kind of scene, to show which one a tool keeps when it is given two.
struct OtherScene : ToolScene
{
    using ToolScene::ToolScene;
};

// Registration happens while these constants are initialised, before the tests start. Each letter
// makes `Listener` a type of its own, so each name has its own class.
const bool k_registered[] = {
    ToolchainRegistry::Register<Listener<'a'>>("A"), ToolchainRegistry::Register<Listener<'b'>>("B"),
    ToolchainRegistry::Register<Listener<'c'>>("C"), ToolchainRegistry::Register<OtherScene>("OtherScene")};

/// Holds its stick and buttons where a test puts them.
struct HeldController : ZR::VR::FakeController
{
    const std::vector<glm::vec2>& GetAxes() override { return axes; }
    const std::vector<int>& GetButtons() override { return buttons; }

    std::vector<glm::vec2> axes{glm::vec2(0)};
    // The parentheses matter: with braces the vector would hold two numbers, the count and 0,
    // instead of a zero for each button.
    std::vector<int> buttons = std::vector<int>(Controller::ButtonCount, 0);
};

// Returns the right hand's instance of a tool made of `components`. The factory is local, so the
// tool is used after the factory is gone.
ToolPtr Build(const std::string& components)
{
    ToolFactory factory(nullptr, nullptr);
    factory.AddTools("<tools><tool name='T'>" + components + "</tool></tools>");
    return factory.FindTool("T", true);
}
} // namespace

TEST(Tool, OffersAnEventToAllThatAlwaysListenAndThenToTheQueueUntilItIsConsumed)
{
    // Components without the queue mode all hear an event, in document order, whatever their
    // priority and whoever consumes it. The queue follows, highest priority first and equals in
    // document order, until one consumes the event. In the second case c always listens, b
    // consumes with priority 2, and a is not reached, which gives "cb". In the third, 'Queue' with
    // a capital does not count as the queue mode, so c hears the event although b consumed it, and
    // a in the queue does not.
    const struct
    {
        const char *a, *b, *c, *heardBy;
    } cases[] = {
        {"inputmode='queue' priority='5'", "inputmode='queue' priority='9'", "inputmode='queue' priority='9'", "bca"},
        {"inputmode='queue' priority='1'", "inputmode='queue' priority='2' consumes='1'", "", "cb"},
        {"inputmode='queue' priority='9'", "consumes='1'", "inputmode='Queue'", "bc"},
        {"priority='1'", "priority='2'", "priority='3'", "abc"},
    };
    for (const auto& [a, b, c, heardBy] : cases)
    {
        const auto element = [](std::string name, const char* attributes) {
            return "<component class='" + name + "' " + attributes + "/>";
        };
        const ControllerPtr controller = std::make_shared<Controller>();
        // The callback's result tells the tool whether the event was consumed. The tool is a
        // temporary that lives until the dispatch has returned.
        Build(element("A", a) + element("B", b) + element("C", c))->DispatchInput([&](ToolComponent& component) {
            return component.OnButtonPress(controller, nullptr, Controller::Trigger);
        });
        EXPECT_EQ(controller->name, heardBy);
    }
}

TEST(Tool, HasOneSceneAndSkipsUnknownClasses)
{
    // Class names are case sensitive: 'a' is unknown although "A" is registered. The later scene
    // takes the place of the earlier one, so one component of three remains.
    const ToolPtr tool =
        Build("<component class='DefaultToolScene'/><component class='a'/><component class='OtherScene'/>");
    int count = 0;
    tool->ForEachComponent([&](ToolComponent&) { ++count; });
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(tool->GetComponent<OtherScene>());
    EXPECT_FALSE(tool->GetComponent<DefaultToolDevices>());
    EXPECT_FALSE(Build("<component class='DefaultToolScene'/>")->GetComponent<OtherScene>());
}

TEST(ToolFactory, ListsToolsByOrderThenNameAndBuildsFourOfEach)
{
    ToolFactory factory(nullptr, nullptr);
    // The second "C" replaces the first, whose 0x10 would have sorted it last. "A" and "B" share
    // order 2 and go by name, and "ToolSelector" is left out of the list.
    factory.AddTools(R"(<tools><tool name="B" order="2"/><tool name="C" order="0x10"/><tool name="A" order="2"/>
                        <tool name="ToolSelector"/><tool name="C" order="1"/></tools>)");
    std::string names;
    for (const ToolInfo& info : factory.GetToolList())
        names += info.name;
    EXPECT_EQ(names, "CAB");

    // A set of pointers keeps its size of four only if each hand, local or remote, has an instance
    // of its own.
    const std::set instances{factory.FindTool("A", true), factory.FindTool("A", false),
                             factory.GetRemoteTool("A", true), factory.GetRemoteTool("A", false)};
    EXPECT_EQ(instances.size(), 4u);
    EXPECT_FALSE(factory.GetRemoteTool("A", false)->IsRightHand());
    EXPECT_FALSE(factory.GetTool("a", true));
}

TEST(ToolParameters, AreReadByTheirType)
{
    pugi::xml_document document;
    document.load_string(
        R"(<e><parameter name="v" type="vec3" value="1 2 3 4"/><parameter name="n" type="int" value="1"/>
        <parameter name="n" type="int" value=" -7x"/><parameter name="odd" type="bool" value="1"/></e>)");
    // Surplus numbers of a vector are dropped, a later parameter replaces an earlier one of the
    // same name, and " -7x" reads as -7. A value asked for as another type comes back as that
    // type's default. A parameter of an unsupported type keeps its name but is empty.
    const ToolParameterMap parameters = ReadToolParameters(document.first_child());
    EXPECT_EQ(GetToolParameter(parameters, "v").As<glm::vec3>(), glm::vec3(1, 2, 3));
    EXPECT_EQ(GetToolParameter(parameters, "v").As<std::string>(), "");
    EXPECT_EQ(GetToolParameter(parameters, "n").As<int>(), -7);
    EXPECT_TRUE(HasToolParameter(parameters, "odd") && GetToolParameter(parameters, "odd").IsEmpty());
    EXPECT_TRUE(GetToolParameter(parameters, "absent").IsEmpty());
}

TEST(DefaultToolDevices, GivesAHandWithoutAControllerASpareOne)
{
    // The station is a plain `Controller`, not one that a hand can hold. With the right one taken,
    // only the spare is left for the left hand.
    const ControllerPtr station = std::make_shared<Controller>(), right = std::make_shared<ZR::VR::FakeController>(),
                        spare = std::make_shared<ZR::VR::FakeController>();
    DefaultToolDevices devices(nullptr);
    devices.SetControllers({station, right, spare}, nullptr, right);
    EXPECT_EQ(devices.GetPrimaryController(), right);
    EXPECT_EQ(devices.GetLeftController(), spare);
}

TEST(ControllerModel, MovesItsPartsAsTheStickAndTheButtonsDo)
{
    pugi::xml_document document;
    document.load_string(R"(<handlePrimary><MovingParts>
        <part><parameter name="node" type="string" value="stick"/>
            <parameter name="input" type="string" value="axis0"/>
            <parameter name="transformType" type="string" value="slide"/>
            <parameter name="scale" type="float" value="0.01"/>
            <parameter name="axis_x" type="vec3" value="1 0 0"/> <parameter name="axis_y" type="vec3" value="0 1 0"/></part>
        <part><parameter name="node" type="string" value="trigger"/>
            <parameter name="input" type="string" value="buttonTrigger"/>
            <parameter name="transformType" type="string" value="rotate"/>
            <parameter name="scale" type="float" value="0.3"/> <parameter name="axis" type="vec3" value="2 0 0"/></part>
        <part><parameter name="node" type="string" value="thumb"/>
            <parameter name="input" type="string" value="buttonThumb"/>
            <parameter name="scale" type="float" value="1"/> <parameter name="axis" type="vec3" value="1 0 0"/></part>
    </MovingParts><node_to_hide name="cable"/></handlePrimary>)");
    ControllerModel model;
    model.ReadDescription(document.first_child());
    // The parts are taken by index below, so a wrong count has to end the test here.
    ASSERT_EQ(model.movingParts.size(), 3u);
    EXPECT_THAT(model.nodesToHide, testing::ElementsAre("cable"));
    const ControllerModel::MovingPart &stick = model.movingParts[0], &trigger = model.movingParts[1],
                                      &thumb = model.movingParts[2];
    EXPECT_EQ(stick.nodeName, "stick");

    HeldController controller;
    controller.axes[0] = {0.5f, -1};
    controller.buttons[Controller::Trigger] = Controller::Touched | Controller::Pressed;
    // The stick at (0.5, -1) with a scale of 0.01 slides the part by 0.005 along x and -0.01 along
    // y. Its rotation must stay the identity.
    const glm::mat4 slid = stick.GetTransform(controller);
    EXPECT_LT(glm::distance(glm::vec3(slid[3]), glm::vec3(0.005f, -0.01f, 0)), 1e-6f);
    EXPECT_EQ(glm::mat3(slid), glm::mat3(1));

    // The description gives the axis as (2, 0, 0), so the result matches only if its length does
    // not count. The third column is compared because a turn about x leaves the first one alone.
    const glm::mat4 pulled = glm::rotate(glm::mat4(1), 0.3f, glm::vec3(1, 0, 0));
    EXPECT_LT(glm::length(trigger.GetTransform(controller)[2] - pulled[2]), 1e-6f);
    // A finger resting on the trigger does not move it; the pressed bit is what turns the part.
    controller.buttons[Controller::Trigger] = Controller::Touched;
    EXPECT_EQ(trigger.GetTransform(controller), glm::mat4(1));

    // With every button pressed, a part can only stay still because its input names none of them.
    controller.buttons.assign(Controller::ButtonCount, Controller::Touched | Controller::Pressed);
    EXPECT_EQ(thumb.GetTransform(controller), glm::mat4(1)) << "a button that no controller has";
}

TEST(ControllerLabels, ALeaderStartsAtTheEdgeOfItsLabel)
{
    // A label of 100 x 20 pixels, 65 x 13 mm, seen from a metre in front.
    const glm::vec3 label(0, 0, 1), head(0, -1, 1);
    // Half the label is 32.5 x 6.5 mm. A button straight to the right gives a start on the side
    // edge, at x = 0.0325. One that lies down and left at 45 degrees meets the lower edge first,
    // 6.5 mm away on both axes. For a button within the label's outline the start is the button
    // itself, so the line has no length.
    const struct
    {
        glm::vec3 button, start;
    } cases[] = {{{0.2f, 0, 1}, {0.0325f, 0, 1}},
                 {{-0.1f, 0, 0.9f}, {-0.0065f, 0, 0.9935f}},
                 {{0.01f, 0, 1}, {0.01f, 0, 1}}}; // Behind the label: no line shows.
    for (const auto& [button, start] : cases)
    {
        const glm::vec3 found = GetLeaderStart(label, {100, 20}, button, head);
        EXPECT_LT(glm::distance(found, start), 1e-5f) << glm::to_string(button) << ": " << glm::to_string(found);
    }
}

TEST(ControllerLabels, LabelsOfAControllerRiseClearOfItsButtonsLabelsAndOfEachOther)
{
    // Labels of 350 x 70 pixels are 175 x 35 mm. The controller is half a metre ahead of the eyes, and the labels of
    // its buttons reach 60 mm above it: a label's middle goes no lower than 77.5 mm, and each that meets one below it
    // goes 39 mm above that one.
    const glm::vec3 head(0), controller(0, 0.5f, 0);
    const glm::vec3 places[] = {{0, 0.5f, 0.1f}, {0.05f, 0.5f, 0.1f}, {0, 0.5f, 0}, {0.2f, 0.5f, 0}};
    // The first label is high enough and stays. The second overlaps it and goes to 0.1 + 0.039 =
    // 0.139. The third is lifted to 0.0775, meets the first, then the second, and ends at 0.139 +
    // 0.039 = 0.178. The last is 0.2 to the side: it clears the first and third in width and lies
    // well below the second, so it only rises to 0.0775.
    const glm::vec3 expected[] = {{0, 0.5f, 0.1f}, {0.05f, 0.5f, 0.139f}, {0, 0.5f, 0.178f}, {0.2f, 0.5f, 0.0775f}};

    std::vector<ControllerLabel> labels;
    for (const glm::vec3& place : places)
        labels.push_back({.controller = controller, .head = head, .anchor = controller, .position = place});
    // The labels are moved in place and keep their order in the vector, so they can be compared by
    // index.
    SeparateControllerLabels(labels, {350, 70});
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_TRUE(IsAt(labels[i].position, expected[i], 1e-5f)) << i;
}
