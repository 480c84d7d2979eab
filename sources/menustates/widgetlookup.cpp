/*
 * Fetches actors out of layouts by name, recolours and relabels them; a missing layout or label
 * widget ends in an exception instead of a null pointer.
 */
#include "menustates/widgetlookup.h"

#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"

std::unique_ptr<GUIActor> LoadPrototype(const std::string& file, const std::string& name)
{
    const std::unique_ptr<GUIActor> layout = GUILoader::GetInstance().LoadDOC(file);
    if (!layout)
        throw std::runtime_error("The layout " + file + " did not load");
    // The layout is destroyed on return, so the wanted actor has to be detached from it first.
    return layout->DetachChild(&RequireWidget(*layout, name));
}

void PaintWidget(GUIActor& actor, const std::string& colorVariable)
{
    actor.SetColor(GUILoader::GetInstance().GetColorVariable(colorVariable));
}

void SetLabelText(GUIActor& tree, const std::string& label, const std::string& text)
{
    RequireWidget<Label>(tree, label).SetText(text);
}

std::string ChoiceCaption(const std::string& text, bool isChosen)
{
    return isChosen ? "<b><c#e89c38ff>" + text + "</c></b>" : text;
}
