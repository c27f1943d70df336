/*
 * Looks up keys and rules for the window: one table, searched from either side, links letters and
 * commands, and the flags left by the setters decide which commands can run. available() and
 * unavailableMessage() switch over the same commands, so one that becomes conditional in the first
 * needs its text in the second.
 */
#include "app/command_state.h"

#include <array>
#include <utility>

namespace tapestra::app {

namespace {

// Keep the 15 equal to the number of rows: spare entries would be zero-filled, and commandOfKey(0)
// would then give Command::File.
constexpr std::array<std::pair<char, Command>, 15> kKeys = {{
    {'H', Command::Help},
    {'M', Command::ControlPanel},
    {'B', Command::ScrollBars},
    {'F', Command::FullScreen},
    {'O', Command::File},
    {'V', Command::Play},
    {'S', Command::Save},
    {'D', Command::Font},
    {'P', Command::Print},
    {'X', Command::Exit},
    {'J', Command::Greeting},
    {'I', Command::Sauce},
    {'R', Command::Record},
    {'G', Command::Gallery},
    {'W', Command::SceneView},
}};

}  // namespace

std::optional<Command> commandOfKey(char32_t upper) {
  for (const auto& [letter, command] : kKeys) {
    if (char32_t(letter) == upper) return command;
  }
  return std::nullopt;
}

char keyOfCommand(Command command) {
  for (const auto& [letter, c] : kKeys) {
    if (c == command) return letter;
  }
  return 0;
}

bool CommandState::available(Command command) const {
  switch (command) {
    case Command::Play:
    case Command::Record:
      return fileChosen_;
    case Command::Save:
      return pictureDrawn_ || scenePiece_;
    case Command::Print:
      return pictureDrawn_;
    default:
      return true;
  }
}

const char* CommandState::unavailableMessage(Command command) const {
  switch (command) {
    case Command::Play:
    case Command::Record:
      return kNoFileSelected;
    case Command::Save:
    case Command::Print:
      return kNoImageExisting;
    default:
      return "";
  }
}

}  // namespace tapestra::app
