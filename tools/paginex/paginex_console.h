// paginex's messages: all on the standard output, texts in the terminal's encoding.
#pragma once

#include <string_view>

// CP437 text in the terminal's encoding.
void say(std::string_view cp437Text);
// A name as typed, in the host's encoding.
void sayName(std::string_view name);
// A message that ends the run, and its line end. Returns false: the run stops.
bool finish(std::string_view cp437Text);
// The name, ": " and the message.
bool finishNamed(std::string_view name, std::string_view cp437Text);
// The same for a run that failed: they return its exit status, 1.
int failed(std::string_view cp437Text);
int failedNamed(std::string_view name, std::string_view cp437Text);
