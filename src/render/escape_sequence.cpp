// The escape parser (ESCSeq), its cursor commands and the colour model (ESCcolor).

#include <optional>
#include <string_view>

#include "platform/str_to_int.h"
#include "render/byte_reader.h"
#include "render/engine.h"
#include "render/param_text.h"
#include "render/wrap_add.h"

namespace tapestra::render {

namespace {

bool isFinal(int b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == 13 || b == 27;
}

// The parameter: the text without its final byte.
std::string_view parameterOf(const std::string& text) {
  return std::string_view(text).substr(0, text.size() - 1);
}

// A colour of one table becomes the colour at its place in the other; others stay.
void mapColour(Color& c, const std::array<Color, 8>& from, const std::array<Color, 8>& to) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (colorOnly(c) == from[i]) {
      c = to[i];
      return;
    }
  }
}

void brighten(Color& c) {
  mapColour(c, NormalColors, BrightColors);
}

void darken(Color& c) {
  mapColour(c, BrightColors, NormalColors);
}

}  // namespace

void Engine::ESCSeq() {
  RenderState& s = state_;
  ParamTextBuilder text(s.ParamText);
  for (;;) {
    const int b = reader_->next();
    if (b < 0) throw RenderError("The file ends inside an escape sequence");
    ++s.CharCount;
    if (isFinal(b)) {
      text.finish(char(b));
      break;
    }
    if (b != '[') text.append(char(b));
  }
  ++s.EscCount;

  const bool hasParam = s.ParamText.size() > 1;
  const auto n = [&] { return strToInt(parameterOf(s.ParamText)); };
  switch (s.ParamText.back()) {
    case 'H':
      cursorPosition();
      break;
    case 'J':
      clearPage();
      s.CursorCol = 0;
      s.CursorRow = 0;
      break;
    case 'B':
      if (!hasParam) {
        s.CursorRow = wrapAdd(s.CursorRow, 1);
      } else if (auto v = n()) {
        s.CursorRow = wrapAdd(s.CursorRow, *v);
      }
      break;
    case 'A':
      if (!hasParam) {
        s.CursorRow = wrapAdd(s.CursorRow, -1);
        if (s.CursorRow < 0) s.CursorRow = 0;
      } else if (auto v = n()) {
        s.CursorRow = wrapAdd(s.CursorRow, -std::int64_t(*v));
        if (s.CursorRow < 0) s.CursorRow = 0;
      }
      break;
    case 'C':
      if (!hasParam) {
        s.CursorCol = wrapAdd(s.CursorCol, 1);
      } else if (auto v = n()) {
        s.CursorCol = wrapAdd(s.CursorCol, *v);
      }
      if (s.CursorCol > 79) s.CursorCol = 79;
      break;
    case 'D':
      if (!hasParam) {
        s.CursorCol = wrapAdd(s.CursorCol, -1);
      } else if (auto v = n()) {
        s.CursorCol = wrapAdd(s.CursorCol, -std::int64_t(*v));
      }
      if (s.CursorCol < 0) s.CursorCol = 0;
      break;
    case 's':
      s.SavedCol = s.CursorCol;
      s.SavedRow = s.CursorRow;
      break;
    case 'u':
      s.CursorCol = s.SavedCol;
      s.CursorRow = s.SavedRow;
      break;
    case 'K':
      if (s.CursorCol <= 80) drawBlankCells(s.CursorRow, s.CursorCol);
      break;
    case 'm':
      colourSequence();
      break;
    case 'h':
    case 'l':
      host_.showMessage(kScreenModeMessage);
      break;
    case 'p':
      host_.showMessage(kSetKeyMessage);
      break;
    default:
      break;  // other final bytes only count
  }
  host_.refreshPageImage();
}

void Engine::cursorPosition() {
  RenderState& s = state_;
  std::string& text = s.ParamText;
  if (text.size() <= 1) {
    s.CursorCol = 0;
    s.CursorRow = 0;
    return;
  }
  const auto semicolon = text.find(';');
  if (semicolon == std::string::npos) {
    if (auto v = strToInt(parameterOf(text))) {
      s.CursorRow = wrapAdd(*v, -1);
      s.CursorCol = 0;
    }
    return;
  }
  if (auto v = strToInt(std::string_view(text).substr(0, semicolon))) {
    s.CursorRow = wrapAdd(*v, -1);
    text.erase(0, semicolon + 1);
  } else {
    s.CursorRow = 0;
  }
  const auto second = text.find(';');
  if (second != std::string::npos) text.erase(second, 1);
  if (auto v = strToInt(parameterOf(text))) s.CursorCol = wrapAdd(*v, -1);
}

void Engine::colourSequence() {
  RenderState& s = state_;
  std::string& text = s.ParamText;
  if (text == "m") {
    probe_.foreground = DefaultForeground;
    probe_.background = kBlack;
    probeChanged();
    return;
  }
  // Parameters after the 12th have no slot and are ignored.
  const auto store = [&](std::string_view part) {
    ++s.SgrCount;
    if (auto v = strToInt(part)) s.SgrParams[std::size_t(s.SgrCount - 1)] = std::uint8_t(*v);
  };
  s.SgrCount = 0;
  for (auto pos = text.find(';'); pos != std::string::npos; pos = text.find(';')) {
    if (s.SgrCount < kSgrSlots) store(std::string_view(text).substr(0, pos));
    text.erase(0, pos + 1);
  }
  if (s.SgrCount < kSgrSlots) store(parameterOf(text));

  s.HasForeground = false;
  for (int i = 0; i < s.SgrCount; ++i)
    if (s.SgrParams[std::size_t(i)] >= 30 && s.SgrParams[std::size_t(i)] <= 37)
      s.HasForeground = true;
  for (int i = 0; i < s.SgrCount; ++i) ESCcolor(s.SgrParams[std::size_t(i)]);
}

void Engine::ESCcolor(int p) {
  RenderState& s = state_;
  if (p == 0) {
    probe_.style = FontStyle::Plain;
    s.BoldOn = false;
    if (s.SgrCount != 1 && s.HasForeground) {
      darken(probe_.foreground);
    } else {
      probe_.foreground = DefaultForeground;
    }
    probe_.background = kBlack;
  } else if (p == 1) {
    probe_.style = FontStyle::Bold;
    s.BoldOn = true;
    brighten(probe_.foreground);
  } else if (p == 4) {
    probe_.style = FontStyle::Underline;
  } else if (p >= 30 && p <= 37) {
    probe_.foreground =
        s.BoldOn ? BrightColors[std::size_t(p - 30)] : NormalColors[std::size_t(p - 30)];
  } else if (p >= 40 && p <= 47) {
    probe_.background = NormalColors[std::size_t(p - 40)];
  }
  probeChanged();
  host_.refreshProbe();
}

}  // namespace tapestra::render
