#include "platform/headless/key_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/text/code_page.h"

namespace tavi {
namespace {

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", {KeyPress::kCharacter, kKeyEnter}},
    {"Esc", {KeyPress::kCharacter, kKeyEscape}},
    {"Backspace", {KeyPress::kCharacter, kKeyBackspace}},
    {"Up", {KeyPress::kExtended, kScanUp}},
    {"Down", {KeyPress::kExtended, kScanDown}},
    {"Left", {KeyPress::kExtended, kScanLeft}},
    {"Right", {KeyPress::kExtended, kScanRight}},
    {"Home", {KeyPress::kExtended, kScanHome}},
    {"End", {KeyPress::kExtended, kScanEnd}},
    {"PgUp", {KeyPress::kExtended, kScanPgUp}},
    {"PgDn", {KeyPress::kExtended, kScanPgDn}},
    {"Ins", {KeyPress::kExtended, kScanIns}},
    {"Del", {KeyPress::kExtended, kScanDel}},
};

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Typed text is UTF-8, as the screen dumps are; each character becomes its PC character.
bool typeText(std::string_view text, std::vector<KeyPress>& keys) {
  std::string pc;
  if (!pcTextOfUtf8(text, pc)) return false;
  for (char c : pc) keys.push_back(KeyPress::character(static_cast<uint8_t>(c)));
  return true;
}

}  // namespace

bool keyByName(std::string_view name, KeyPress& out) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) {
      out = k.key;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 10) {
      out = KeyPress::extended(static_cast<uint8_t>(kScanF1 + n - 1));
      return true;
    }
  }
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && name[5] >= 'A' && name[5] <= 'Z') {
    out = KeyPress::character(static_cast<uint8_t>(name[5] - 'A' + 1));
    return true;
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    out = KeyPress::character(static_cast<uint8_t>(name[0]));
    return true;
  }
  return false;
}

bool parseKeyScript(std::string_view script, std::vector<ScriptCommand>& out, std::string& error) {
  out.clear();
  int line_number = 0;
  size_t pos = 0;
  while (pos <= script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view raw = script.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = trimRight(raw);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == script.size()) break;
      continue;
    }
    line = line.substr(first);
    raw = raw.substr(first);
    // The verb ends at the first blank or tab of the line as typed; the argument is what stands
    // after that one separator (type and line keep every blank, trailing ones too).
    const size_t space = raw.find_first_of(" \t");
    std::string_view verb = raw.substr(0, space);
    std::string_view literal = space == std::string_view::npos ? std::string_view{} : raw.substr(space + 1);
    std::string_view rest = trimRight(literal);
    ScriptCommand cmd;
    cmd.line_number = line_number;
    auto fail = [&](const std::string& why) {
      error = "key script line " + std::to_string(line_number) + ": " + why + ": " + std::string(line);
      return false;
    };
    if (verb == "keys") {
      cmd.kind = ScriptCommand::kKeys;
      std::vector<std::string_view> names = words(rest);
      if (names.empty()) return fail("keys needs at least one key");
      for (std::string_view name : names) {
        int repeat = 1;
        size_t star = name.rfind('*');
        if (star != std::string_view::npos && star > 0) {
          std::string_view count = name.substr(star + 1);
          auto [e, ec] = std::from_chars(count.data(), count.data() + count.size(), repeat);
          if (ec != std::errc() || e != count.data() + count.size() || repeat < 1 || repeat > 10000)
            return fail("bad repeat count");
          name = name.substr(0, star);
        }
        KeyPress key;
        if (!keyByName(name, key)) return fail("unknown key '" + std::string(name) + "'");
        for (int i = 0; i < repeat; ++i) cmd.keys.push_back(key);
      }
    } else if (verb == "type") {
      cmd.kind = ScriptCommand::kKeys;
      if (literal.empty()) return fail("type needs text");
      if (!typeText(literal, cmd.keys)) return fail("text outside the PC character set");
    } else if (verb == "line") {
      cmd.kind = ScriptCommand::kKeys;
      if (!typeText(literal, cmd.keys)) return fail("text outside the PC character set");
      cmd.keys.push_back(KeyPress::character(kKeyEnter));
    } else if (verb == "wait") {
      cmd.kind = ScriptCommand::kWait;
      if (literal.empty()) return fail("wait needs text");
      cmd.text = std::string(literal);
    } else if (verb == "sleep") {
      cmd.kind = ScriptCommand::kSleep;
      // Plain decimal seconds ("1.5"), nothing else.
      const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), cmd.seconds,
                                             std::chars_format::fixed);
      if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size() ||
          !std::isfinite(cmd.seconds) || cmd.seconds < 0 || cmd.seconds > 1e7)
        return fail("sleep needs a number of seconds");
    } else if (verb == "until") {
      cmd.kind = ScriptCommand::kUntil;
      size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) return fail("until needs a key and a text");
      KeyPress key;
      if (!keyByName(rest.substr(0, blank), key)) return fail("unknown key");
      cmd.keys.push_back(key);
      cmd.text = std::string(literal.substr(blank + 1));
      if (cmd.text.empty()) return fail("until needs a text");
    } else if (verb == "dump") {
      if (!rest.empty()) return fail("dump takes nothing");
      cmd.kind = ScriptCommand::kDump;
    } else if (verb == "png") {
      cmd.kind = ScriptCommand::kPng;
      if (rest.empty()) return fail("png needs a file");
      cmd.text = std::string(rest);
    } else {
      return fail("unknown command");
    }
    out.push_back(std::move(cmd));
    if (end == script.size()) break;
  }
  return true;
}

}  // namespace tavi
