#pragma once

#include <string>

#include "inspect/system/Remedy.h"

// The core's remedies in the console's words: the options and commands that
// do what each remedy says.
namespace quenlow {

// `remedy` with its option's or command's name, to follow the reason as it
// stands: each begins with its own separator, and None gives nothing.
std::string RemedyText(const Remedy& remedy);

// A reason followed by its remedy in the console's words.
std::string RemediedText(const std::string& reason, const Remedy& remedy);
std::string RemediedText(const ErrorWithRemedy& error);

}  // namespace quenlow
