#pragma once

/// Initialises the text engine with the typefaces and styles of "fonts/fonts.xml". Needs a current OpenGL context.
/// If the file is missing or names no typefaces, logs that and returns false.
bool LoadFontDescription();
