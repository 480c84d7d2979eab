#pragma once

/// The cross that marks where a tool would act, at its tip or on what it would take. In metres.
namespace TipCross
{
constexpr float k_halfLength = 0.01f;
constexpr float k_width = 0.001f;
} // namespace TipCross
