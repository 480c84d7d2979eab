#pragma once

#include "zrframework/zrgui/zrguiactor.h"

#include <memory>
#include <stdexcept>
#include <string>

/// A widget that the layout is known to have. Throws if the data archive does not match the code.
template <class T = GUIActor>
T& RequireWidget(GUIActor& tree, const std::string& name)
{
    T* widget = tree.FindActor<T>(name);
    if (!widget)
        throw std::runtime_error("The layout lacks the widget " + name);
    return *widget;
}

/// The actor of that name out of a layout file, to be cloned. Throws like `RequireWidget`.
std::unique_ptr<GUIActor> LoadPrototype(const std::string& file, const std::string& name);

/// Gives the actor a colour of the palette.
void PaintWidget(GUIActor& actor, const std::string& colorVariable);
void SetLabelText(GUIActor& tree, const std::string& label, const std::string& text);

/// The caption of one of several choices, marked up if it is the chosen one.
std::string ChoiceCaption(const std::string& text, bool isChosen);
