/*
 * Builds trees of actors from XML layouts. LoadDOC reads a file and ParseLayout parses it; a
 * Builder then walks the elements recursively, creating each actor through a factory chosen by
 * class name, giving it a behaviour and a look, and adding its children. The loader keeps what the
 * builds share: the folder, the colour variables and the behaviour prototypes. These are looked up
 * during a build, so the folder has to be set and behaviours registered before a layout that uses
 * them is loaded.
 */
#include "zrframework/zrgui/zrguiloader.h"

#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrgui/zrguibuttons.h"
#include "zrframework/zrgui/zrguihistogram.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrgui/zrguitimeline.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrmaterials/zrmaterialmanager.h"
#include "zrframework/zrscene/zrmesh.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>

namespace
{
using Element = pugi::xml_node;

// Build calls itself for each level, so this also bounds the stack that a layout can use up.
constexpr int k_deepestNesting = 64;

// The keys are views that own no text, so a table has to be filled from string literals or other
// text that outlives it.
template <typename T>
using Names = std::map<std::string_view, T>;

template <typename T>
T LookUp(const Names<T>& names, std::string_view name, T otherwise)
{
    const auto found = names.find(name);
    return found == names.end() ? otherwise : found->second;
}

/// The leading number of each part between commas; empty if a part has none.
template <typename Number>
std::vector<Number> ParseNumbers(const std::string& text)
{
    std::vector<Number> numbers;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');)
    {
        // from_chars accepts neither leading blanks nor a plus sign, so both are stripped first: "
        // +12px, 3" gives 12 and 3. A blank part is erased whole and then fails to parse, as does
        // a number too large for the type; either one discards the entire list.
        part.erase(0, part.find_first_not_of(" \t\r\n+"));
        if (std::from_chars(part.data(), part.data() + part.size(), numbers.emplace_back()).ec != std::errc())
            return {};
    }
    return numbers;
}

/// Exactly `Count` integers, each cut to a byte.
template <int Count>
std::optional<glm::vec<Count, float>> ParseBytes(const std::string& text)
{
    const std::vector<int> numbers = ParseNumbers<int>(text);
    // A list that is too short, too long or unreadable counts as no value, which lets callers keep
    // their default.
    if (numbers.size() != Count)
        return std::nullopt;

    glm::vec<Count, float> bytes;
    // The cast wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
    for (int index = 0; index < Count; ++index)
        bytes[index] = static_cast<uint8_t>(numbers[index]);
    return bytes;
}

GUIAnchor ParseAnchor(const pugi::xml_attribute& attribute)
{
    using enum GUIAnchorKind;
    static const Names<GUIAnchorKind> kinds = {{"left.", Left},
                                               {"right.", Right},
                                               {"width.", Width},
                                               {"top.", Top},
                                               {"bottom.", Bottom},
                                               {"height.", Height},
                                               {"constAspect.", ConstAspect},
                                               {"cleft.", CentreLeft},
                                               {"cright.", CentreRight},
                                               {"cbottom.", CentreBottom},
                                               {"ctop.", CentreTop}};
    static const Names<GUIAnchorUnit> units = {{"rel", GUIAnchorUnit::Relative}, {"pt", GUIAnchorUnit::Points}};

    const std::string_view name = attribute.name();
    // "width.rel" splits after the dot into "width." and "rel". Without a dot, npos + 1 wraps to
    // 0, so the prefix is empty and the kind None. An unknown unit counts as GUI units.
    const size_t prefixLength = name.find('.') + 1;
    return {LookUp(kinds, name.substr(0, prefixLength), None),
            LookUp(units, name.substr(prefixLength), GUIAnchorUnit::Absolute), attribute.as_float()};
}

// Catches the classes that have no settings of their own, such as Histogram. Overload resolution
// prefers the nearest base class, so a more specific version below wins where there is one.
void Configure(GUIActor&, const Element&) {}

void Configure(Label& label, const Element& element)
{
    static const Names<int> flags = {{"TOP", TEXT_ALIGN_TOP},         {"BOTTOM", TEXT_ALIGN_BOTTOM},
                                     {"VCENTER", TEXT_ALIGN_VCENTER}, {"LEFT", TEXT_ALIGN_LEFT},
                                     {"RIGHT", TEXT_ALIGN_RIGHT},     {"HCENTER", TEXT_ALIGN_HCENTER}};
    label.text = element.attribute("text").value();
    label.fontStyle = TextEngine::GetInstance().GetFontStyleIndex(element.attribute("font").value());
    // A missing or unknown align0 means right and bottom, while align1 merely adds its bits: "TOP"
    // with "HCENTER" gives both, and "TOP" alone gives nothing for the horizontal.
    label.alignment = LookUp(flags, element.attribute("align0").value(), TEXT_ALIGN_RIGHT | TEXT_ALIGN_BOTTOM) |
                      LookUp(flags, element.attribute("align1").value(), 0);
}

void Configure(SliderBase& slider, const Element& element)
{
    // pugixml reads a missing attribute as 0, so an element with neither limit gets the range 0 to
    // 0.
    slider.SetRange(element.attribute("min").as_float(), element.attribute("max").as_float());
}

void Configure(Slider& slider, const Element& element)
{
    // The cast selects the SliderBase overload; without it this function would call itself without
    // end.
    Configure(static_cast<SliderBase&>(slider), element);
    slider.SetIncrement(element.attribute("increment").as_float(SliderBase::k_noStep));
}

void Configure(DoubleSlider& slider, const Element& element)
{
    // The range is shared with the other sliders, but each of the four steps is read separately
    // and stays k_noStep if its attribute is missing.
    Configure(static_cast<SliderBase&>(slider), element);
    slider.SetMinIncrement(element.attribute("minIncrement").as_float(SliderBase::k_noStep));
    slider.SetMinDecrement(element.attribute("minDecrement").as_float(SliderBase::k_noStep));
    slider.SetMaxIncrement(element.attribute("maxIncrement").as_float(SliderBase::k_noStep));
    slider.SetMaxDecrement(element.attribute("maxDecrement").as_float(SliderBase::k_noStep));
}

void Configure(Timeline& timeline, const Element& element)
{
    // Reads back an anchor that Create has added, so it depends on the anchors being in place
    // before Configure runs. The value is passed on without its unit.
    if (const GUIAnchor* width = timeline.FindParameter(GUIAnchorKind::Width))
        timeline.SetBaseWidth(width->value);
    // Seconds become whole milliseconds: 2.5 gives 2500, and a missing attribute gives 10000.
    timeline.SetDuration(static_cast<int>(element.attribute("seconds").as_float(10.0f) * 1000));
}

void Configure(ScrollWindow& window, const Element& element)
{
    window.SetInternalLength(element.attribute("internalLengthPt").as_float());
    // Only this exact spelling counts; other text, or no attribute, leaves the window not
    // horizontal.
    window.SetHorizontal(std::string_view(element.attribute("direction").value()) == "horizontal");
}

template <typename Actor>
std::unique_ptr<GUIActor> Create(const Element& element)
{
    auto actor = std::make_unique<Actor>();
    actor->SetName(element.attribute("name").value());
    actor->SetAction(element.attribute("action").value());
    actor->SetArgument(element.attribute("argument").value());
    actor->SetChecked(element.attribute("checked").as_bool());
    // pugixml yields an empty node for a missing child, so an element without "position" simply
    // gets no anchors.
    for (const pugi::xml_attribute& attribute : element.child("position").attributes())
    {
        const GUIAnchor anchor = ParseAnchor(attribute);
        actor->AddParameter(anchor.kind, anchor.unit, anchor.value);
    }
    // Comes last because an overload may look at the anchors. It is chosen by the static type
    // Actor, which is lost once the pointer is returned as a GUIActor.
    Configure(*actor, element);
    return actor;
}

using Factory = std::unique_ptr<GUIActor> (*)(const Element&);

/// Null for an unknown class.
Factory FindFactory(std::string_view className)
{
    // A new widget class needs an entry here before layouts can name it, and a Configure overload
    // if it reads attributes of its own.
    static const Names<Factory> factories = {{"Static", Create<GUIActor>},
                                             {"Label", Create<Label>},
                                             {"Button", Create<Button>},
                                             {"CheckBox", Create<CheckBox>},
                                             {"Draggable", Create<Draggable>},
                                             {"DraggableWindow", Create<DraggableWindow>},
                                             {"Slider", Create<Slider>},
                                             {"ScrubbingSlider", Create<ScrubbingSlider>},
                                             {"DoubleSlider", Create<DoubleSlider>},
                                             {"DoubleScrubbingSlider", Create<DoubleScrubbingSlider>},
                                             {"MultiSlider", Create<MultiSlider>},
                                             {"MultiScrubbingSlider", Create<MultiScrubbingSlider>},
                                             {"Histogram", Create<Histogram>},
                                             {"Timeline", Create<Timeline>},
                                             {"RadioButton", Create<RadioButton>},
                                             {"ScrollWindow", Create<ScrollWindow>}};
    // T is given explicitly because nullptr would otherwise be deduced as a type of its own, in
    // conflict with the table's.
    return LookUp<Factory>(factories, className, nullptr);
}

/// One mesh serves all the actors that are alive, and goes with the last of them.
std::shared_ptr<ZR::Mesh2D> GetUnitQuad()
{
    static std::weak_ptr<ZR::Mesh2D> s_shared;
    std::shared_ptr<ZR::Mesh2D> quad = s_shared.lock();
    if (!quad)
    {
        // The assignment runs from right to left, so quad owns the mesh before the weak pointer
        // refers to it; assigned straight to s_shared, the mesh would be destroyed at once.
        s_shared = quad = std::make_shared<ZR::Mesh2D>();
        quad->Upload({0.0f, 0.0f}, {1.0f, 1.0f});
    }
    return quad;
}
} // namespace

// Holds what one layout's build needs at every level. Being nested, it may use the loader's
// private members.
class GUILoader::Builder
{
public:
    // Both arguments are kept as references, so a Builder must not outlive the path it was given.
    Builder(GUILoader& loader, const std::string& path) : m_loader(loader), m_path(path) {}

    std::unique_ptr<GUIActor> Build(const Element& element, int depth = 0) const
    {
        const Factory factory = FindFactory(element.attribute("class").value());
        // An unknown class still yields a plain actor with its name, anchors and children, so the
        // rest of the tree survives; only its proxy is passed over below.
        std::unique_ptr<GUIActor> actor = factory ? factory(element) : Create<GUIActor>(element);

        const auto behaviour = m_loader.m_behaviours.find(element.attribute("actor").value());
        // The prototype stays in the map and the actor gets a clone, so no two actors share a
        // behaviour's state.
        if (behaviour != m_loader.m_behaviours.end())
            actor->Setup(actor->GetName(), behaviour->second->Clone());
        if (const Element proxy = element.child("proxy"); proxy && factory)
            ApplyProxy(*actor, proxy);

        // The root has depth 0. An element at depth 64 is still built and returned, but without
        // its children.
        if (depth == k_deepestNesting)
        {
            QZERROR("%s: elements are nested more than %d deep", m_path.c_str(), k_deepestNesting);
            return actor;
        }
        for (const Element& child : element.children("element"))
            actor->AddChild(Build(child, depth + 1));
        return actor;
    }

private:
    void ApplyProxy(GUIActor& actor, const Element& proxy) const
    {
        const std::string shader = proxy.attribute("shader").value();
        // A label draws no quad, so it gets no material; the colour below applies to it all the
        // same.
        if (!shader.empty() && !dynamic_cast<Label*>(&actor))
            actor.SetMaterial(CreateLook(actor.GetName(), shader, proxy));
        // Bytes are scaled to the range 0 to 1, so "255,51,0,255" becomes 1, 0.2, 0, 1. Without
        // four numbers the actor keeps the colour it has.
        if (const auto color = ParseBytes<4>(ResolveColor(proxy.attribute("color").value())))
            actor.SetColor(*color / 255.0f);
    }

    ZR::RenderProxy CreateLook(const std::string& name, const std::string& shader, const Element& proxy) const
    {
        ZR::RenderProxy look = m_loader.CreateQuad(name, shader);
        for (const char* slot : {"texture0", "texture1", "texture2", "texture3"})
        {
            if (const std::string texture = proxy.attribute(slot).value(); !texture.empty())
                look.GetMaterial()->m_textures.push_back(ZR::TextureManager::GetInstance()->GetTexture(texture));
        }
        // Takes two whole numbers, such as "2,1"; with any other count the proxy keeps its own
        // value.
        if (const auto offset = ParseBytes<2>(proxy.attribute("uv0").value()))
            look.SetUV0(*offset);
        if (const auto scale = ParseBytes<2>(proxy.attribute("uvt").value()))
            look.SetUVT(*scale);
        return look;
    }

    std::string ResolveColor(const std::string& text) const
    {
        // "$name" stands for the text of a colour variable, which is then parsed as if the layout
        // had contained it. An unknown name is logged and leads to no colour.
        if (!text.starts_with('$'))
            return text;
        const auto variable = m_loader.m_colorTexts.find(text.substr(1));
        if (variable != m_loader.m_colorTexts.end())
            return variable->second;

        Print(LogError, "%s:", m_path.c_str());
        QZERROR("Unknown color variable %s found while parsing GUI XML.", text.c_str() + 1);
        return {};
    }

    GUILoader& m_loader;
    const std::string& m_path;
};

GUILoader& GUILoader::GetInstance()
{
    static GUILoader s_loader;
    return s_loader;
}

std::unique_ptr<GUIActor> GUILoader::LoadDOC(const std::string& path)
{
    Print(LogInfo, "GUILoader::LoadDOC Reading GUI xml file: %s", path.c_str());
    Print(LogInfo, "Reading SchemeFile: %s", path.c_str());
    // Folder and path are joined as they stand, so a folder has to bring its own separator at the
    // end, as in "gui/" with "main.xml".
    const std::optional<std::string> xml = ZR::ReadResource(m_folder + path);
    if (!xml)
    {
        QZERROR("Missing file: %s", path.c_str());
        return nullptr;
    }
    return ParseLayout(*xml, path);
}

// The path serves only for messages here; the layout itself comes from `xml`, which need not be a
// file's content.
std::unique_ptr<GUIActor> GUILoader::ParseLayout(const std::string& xml, const std::string& path)
{
    pugi::xml_document document;
    if (const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size()); !parsed)
    {
        const auto line = 1 + std::ranges::count(std::string_view(xml).substr(0, parsed.offset), '\n');
        QZERROR("%s(%td): %s", path.c_str(), line, parsed.description());
        return nullptr;
    }
    const Element body = document.document_element().child("body");
    if (!body)
    {
        Print(LogError, "%s has no body.", path.c_str());
        QZERROR("No root node in document!");
        return nullptr;
    }

    using enum GUIAnchorKind;
    // Elements are handles into `document`, which therefore has to stay alive until the build is
    // done.
    std::unique_ptr<GUIActor> root = Builder(*this, path).Build(body);
    // Pins the root to its parent on all sides. With both edges of each axis set, ResolveAnchors
    // ignores a width or height given on the body.
    for (const GUIAnchorKind edge : {Top, Left, Right, Bottom})
        root->AddParameter(edge, GUIAnchorUnit::Absolute, 0.0f);
    return root;
}

ZR::RenderProxy GUILoader::CreateQuad(const std::string& materialName, const std::string& shader)
{
    // Both stages share one base name, so a layout's "shader" has to be written without an
    // extension.
    ZR::Program* program = ZR::ShaderManager::GetInstance()->GetProgram(shader + ".fs", shader + ".vs");
    ZR::RenderProxy proxy;
    proxy.SetMesh(GetUnitQuad());
    proxy.SetMaterial(
        ZR::MaterialManager::GetInstance()->CreateMaterial(materialName, program)->CreateInstance(materialName));
    return proxy;
}

void GUILoader::SetFolder(const std::string& folder)
{
    m_folder = folder;
    // The variables are read from the folder itself, so a new folder calls for a new reading.
    // Actors that are already built do not change.
    ReloadColorVariables();
}

void GUILoader::ReloadColorVariables()
{
    m_colors.clear();
    // A missing file counts as empty text. The document then has no elements, the loop does not
    // run, and no variables are added.
    const std::string xml = ZR::ReadResource(m_folder + "_ColorVariables.xml").value_or("");
    pugi::xml_document document;
    document.load_buffer(xml.data(), xml.size());

    for (Element entry = document.document_element().first_child(); entry; entry = entry.next_sibling("color"))
    {
        const std::string name = entry.attribute("name").value();
        const std::string text = entry.attribute("value").value();
        const std::vector<float> parts = ParseNumbers<float>(text);
        // A bad entry is reported and passed over, so the others still load. Parts after the
        // fourth do not reach the vector.
        if (parts.size() < 4)
        {
            QZERROR("Color variable %s needs four numbers, not \"%s\".", name.c_str(), text.c_str());
            continue;
        }
        // Kept in two forms: the text for "$name" in layouts, and the scaled vector for
        // GetColorVariable. A repeated name overwrites the earlier entry in both.
        m_colorTexts[name] = text;
        m_colors[name] = glm::vec4(parts[0], parts[1], parts[2], parts[3]) / 255.0f;
    }
}

glm::vec4 GUILoader::GetColorVariable(const std::string& name) const
{
    const auto color = m_colors.find(name);
    if (color != m_colors.end())
        return color->second;

    QZERROR("Unknown color variable %s requested.", name.c_str());
    // The fallback is fully transparent black, so callers get a usable value even for a wrong
    // name.
    return glm::vec4(0.0f);
}

void GUILoader::RegisterBehaviour(const std::string& name, std::unique_ptr<GUIActorBehaviour> prototype)
{
    Print(LogInfo, "Registered GUI actor %s class", name.c_str());
    // Takes ownership of the prototype. A second registration under the same name replaces the
    // first, while actors built earlier keep their clones.
    m_behaviours[name] = std::move(prototype);
}
