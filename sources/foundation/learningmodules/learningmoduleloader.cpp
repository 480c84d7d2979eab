/*
 * Builds learning modules from an XML file. LoadFromXML reads and parses the whole text, then
 * ReadModule looks up each child element by name in a table of reader functions, which create the
 * exercises. An unreadable or malformed file gives no modules at all, whereas an unknown tag,
 * button or exercise only adds a line to the error text and loading goes on. A returned list can
 * therefore come with errors, and callers have to look at both.
 */
#include "foundation/learningmodules/learningmoduleloader.h"

#include "foundation/learningmodules/exercises.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"

#include <pugixml.hpp>

#include <array>
#include <string_view>

namespace
{
/// What every exercise element holds.
struct Common
{
    CSharpCallback* callback;
    std::string prompt;
    std::string explanation;
    int points;
};

/// Appends the error lines of one file.
class Errors
{
public:
    explicit Errors(std::string& text) : m_text(text) {}

    // Name and sentence are joined without a separator, so the sentence has to bring its own
    // leading space and line break.
    void Add(std::string_view name, std::string_view sentence) { m_text.append("  ").append(name).append(sentence); }
    void AddPlain(std::string_view line) { m_text.append(line); }

private:
    // Refers to the caller's string, which must outlive this object; lines are added after
    // whatever it already holds.
    std::string& m_text;
};

Common ReadCommon(const pugi::xml_node& element, CSharpCallback* callback)
{
    const pugi::xml_attribute points = element.attribute("points");
    // A missing text attribute reads as an empty string. Missing points count as 1, while
    // points="0" stays 0, which is why the attribute's presence is tested and not its value.
    return {callback, element.attribute("prompt").value(), element.attribute("explanation").value(),
            points ? points.as_int() : 1};
}

/// Calls `read` for each child named `tag`, and reports every other child as no tag of `kind`.
template <class Read>
void ForEachChild(const pugi::xml_node& element, const char* tag, std::string_view kind, Errors& errors, Read read)
{
    for (const pugi::xml_node& child : element.children())
    {
        // Text between elements is a child node too in pugixml; skipping it keeps it from being
        // reported as an unknown tag.
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == tag)
            read(child);
        else
            errors.Add(child.name(), " is not a recognized " + std::string(kind) + " tag\n");
    }
}

using Exercise = std::shared_ptr<IExercise>;

Exercise ReadPrompt(const pugi::xml_node&, const Common& c, Errors&)
{
    return std::make_shared<PromptExercise>(c.callback, c.prompt, c.explanation, c.points);
}

Exercise ReadMeshSelection(const pugi::xml_node& element, const Common& c, Errors&)
{
    return std::make_shared<MeshSelectionExercise>(c.callback, c.prompt, c.explanation, c.points,
                                                   element.attribute("name").value());
}

Exercise ReadMenu(const pugi::xml_node& element, const Common& c, Errors& errors)
{
    std::vector<MenuExercise::MenuEvent> events;
    ForEachChild(element, "event", "MenuExercise", errors, [&](const pugi::xml_node& event) {
        // The values are matched to the fields of MenuEvent by position, so this order must follow
        // the declaration there. An attribute left out becomes an empty field, which matches
        // anything.
        events.push_back({event.attribute("action").value(), event.attribute("argument").value(),
                          event.attribute("checked").value(), event.attribute("pressed").value(),
                          event.attribute("prompt").value()});
    });
    return std::make_shared<MenuExercise>(c.callback, c.prompt, c.explanation, c.points, std::move(events));
}

Exercise ReadMultipleChoice(const pugi::xml_node& element, const Common& c, Errors& errors)
{
    std::vector<std::string> options;
    ForEachChild(element, "option", "MultipleChoiceExercise", errors,
                 [&](const pugi::xml_node& option) { options.push_back(option.attribute("value").value()); });
    return std::make_shared<MultipleChoiceExercise>(c.callback, c.prompt, c.explanation, c.points, options,
                                                    element.attribute("answer").value());
}

/// The button names of the file, by `ZR::VR::IController::Button`.
constexpr std::array<std::string_view, 5> k_buttonNames = {"Menu", "AdditionalButton", "Grip", "Touchpad", "Trigger"};

Exercise ReadController(const pugi::xml_node& element, const Common& c, Errors& errors)
{
    std::vector<ControllerExercise::ButtonPress> buttons;
    ForEachChild(element, "button", "ControllerExercise", errors, [&](const pugi::xml_node& button) {
        // The view points into the parsed document, which stays alive until loading has finished.
        const std::string_view value = button.attribute("value").value();
        const auto* name = std::ranges::find(k_buttonNames, value);
        if (name == k_buttonNames.end())
            return errors.Add(value, " is not a recognized button\n");
        // Only "untouch" marks a release; a missing action or any other text counts as a press.
        const bool isRelease = std::string_view(button.attribute("action").value()) == "untouch";
        // The position in k_buttonNames is the stored button number: "Grip" is found at index 2
        // and gives {1, 2, true} unless its action is "untouch".
        buttons.push_back({1, int32_t(name - k_buttonNames.begin()), !isRelease});
    });
    return std::make_shared<ControllerExercise>(c.callback, c.prompt, c.explanation, c.points, std::move(buttons));
}

/// The first non-empty tool name, and the last one after it.
Exercise ReadToolSelection(const pugi::xml_node& element, const Common& c, Errors& errors)
{
    std::string first;
    std::string second;
    ForEachChild(element, "tool", "ToolSelectionExercise", errors, [&](const pugi::xml_node& tool) {
        const std::string value = tool.attribute("value").value();
        if (value.empty())
            errors.AddPlain("The tool name entered is empty\n");
        (first.empty() ? first : second) = value;
    });
    // A second tool is optional, but without a first one there is nothing to ask for; the null
    // result makes ReadModule leave the exercise out.
    if (first.empty())
    {
        errors.AddPlain("No valid tool found\n");
        return nullptr;
    }
    return std::make_shared<ToolSelectionExercise>(c.callback, c.prompt, c.explanation, c.points, first, second);
}

// One row ties an element name to the type number and the function that creates that kind. The two
// must agree, because writing a module throws when the object is not of the class its type names.
struct ExerciseReader
{
    std::string_view element;
    int32_t type;
    Exercise (*read)(const pugi::xml_node&, const Common&, Errors&);
};

constexpr std::array<ExerciseReader, 6> k_readers = {{
    {"MenuExercise", ExerciseType::Menu, ReadMenu},
    {"MultipleChoiceExercise", ExerciseType::MultipleChoice, ReadMultipleChoice},
    {"ControllerExercise", ExerciseType::Controller, ReadController},
    {"PromptExercise", ExerciseType::Prompt, ReadPrompt},
    {"MeshSelectionExercise", ExerciseType::MeshSelection, ReadMeshSelection},
    {"ToolSelectionExercise", ExerciseType::ToolSelection, ReadToolSelection},
}};

LearningModule ReadModule(const pugi::xml_node& element, CSharpCallback* callback, Errors& errors)
{
    LearningModule module(element.attribute("name").value());
    for (const pugi::xml_node& child : element.children())
    {
        if (child.type() != pugi::node_element)
            continue;
        // The search compares the element field of each row, and the name must match exactly,
        // including case.
        const auto* reader = std::ranges::find(k_readers, std::string_view(child.name()), &ExerciseReader::element);
        if (reader == k_readers.end())
        {
            errors.Add(child.name(), " is not a recognized exercise type\n");
            continue;
        }
        // A reader that returns null has reported its own error, so the entry is dropped and the
        // exercises after it move up.
        if (Exercise exercise = reader->read(child, ReadCommon(child, callback), errors))
            module.AddExercise({1, reader->type, std::move(exercise)});
    }
    return module;
}
} // namespace

std::vector<LearningModule> LearningModuleLoader::LoadFromXML(std::string path)
{
    const ZR::FileHandle file = ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, ZR::Location::WorkingDir);
    std::string text;
    if (!file.Valid() || !file.ReadAll(text))
    {
        QZERROR("Missing file: %s", path.c_str());
        m_errorMessage = "  The file is invalid";
        return {};
    }

    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    // Nothing is taken from a document that failed to parse, even if its beginning was well
    // formed.
    if (!parsed)
    {
        m_errorMessage = std::string("  ") + parsed.description();
        return {};
    }

    // From here on, problems are appended to m_errorMessage and no longer end the load.
    Errors errors(m_errorMessage);
    std::vector<LearningModule> modules;
    // Modules are expected at the top level of the document, and several may stand side by side;
    // one wrapped in another element is not found, and the wrapper is reported as an invalid tag.
    for (const pugi::xml_node& element : document.children())
    {
        if (element.type() != pugi::node_element)
            continue;
        if (std::string_view(element.name()) == "LearningModule")
            modules.push_back(ReadModule(element, m_csharpCallback, errors));
        else
            errors.Add(element.name(), " is an invalid tag\n");
    }
    return modules;
}
