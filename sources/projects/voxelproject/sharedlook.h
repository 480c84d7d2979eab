#pragma once

class ProjectEntries;
class RenderSchemes;

/// How a volume's render, variant, parameters and palette travel through a session.
/// Peers are not trusted: what names nothing, or does not parse, leaves the setting as it is.
namespace SharedLook
{
void Send(RenderSchemes& schemes, ProjectEntries& entries);

/// These two return whether the session has asked for another.
bool ReceiveRender(RenderSchemes& schemes, const ProjectEntries& entries);
/// For a variant that is not there, sends the session back to the first render.
bool ReceiveVariant(RenderSchemes& schemes, ProjectEntries& entries);
/// Whether the session's parameters were taken.
bool ReceiveParameters(RenderSchemes& schemes, const ProjectEntries& entries);
void ReceivePalette(RenderSchemes& schemes, const ProjectEntries& entries);
} // namespace SharedLook
