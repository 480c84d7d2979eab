#pragma once

#include <string>

/// A glTF binary of a green square 0.4 wide, 0.648 above the head's origin, that faces the head's viewer; one of its
/// morph targets lifts it by 0.3. `from` is replaced by `to` in its JSON.
std::string MakeTestAvatar(const std::string& from = "", const std::string& to = "");
