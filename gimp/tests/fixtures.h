// The files the GIMP batch runs through: every standard case, pictures our
// compressor packs, the PNG pictures to export, and the list of them in
// Script-Fu for the batch to read.
#pragma once

#include <string>

namespace gimptest {

// Writes the fixtures into `dir` (which exists); false with *why on failure.
bool WriteFixtures(const std::string& dir, std::string* why);

}  // namespace gimptest
