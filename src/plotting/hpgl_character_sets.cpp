// The character sets of the plotters: tables of what the bytes of a label stand for.
#include "plotting/hpgl_character_sets.h"

#include <string_view>

#include "platform/text/code_page.h"

namespace tavi {
namespace {

// Roman-8's upper half, bytes 160 to 255 (255 is blank).
constexpr char32_t kRoman8[96] = {
    U' ', U'À', U'Â', U'È', U'Ê', U'Ë', U'Î', U'Ï', U'´', U'`', U'ˆ', U'¨', U'˜', U'Ù', U'Û', U'₤',
    U'¯', U'Ý', U'ý', U'°', U'Ç', U'ç', U'Ñ', U'ñ', U'¡', U'¿', U'¤', U'£', U'¥', U'§', U'ƒ', U'¢',
    U'â', U'ê', U'ô', U'û', U'á', U'é', U'ó', U'ú', U'à', U'è', U'ò', U'ù', U'ä', U'ë', U'ö', U'ü',
    U'Å', U'î', U'Ø', U'Æ', U'å', U'í', U'ø', U'æ', U'Ä', U'ì', U'Ö', U'Ü', U'É', U'ï', U'ß', U'Ô',
    U'Á', U'Ã', U'ã', U'Ð', U'ð', U'Í', U'Ì', U'Ó', U'Ò', U'Õ', U'õ', U'Š', U'š', U'Ú', U'Ÿ', U'ÿ',
    U'Þ', U'þ', U'·', U'µ', U'¶', U'¾', U'—', U'¼', U'½', U'ª', U'º', U'«', U'■', U'»', U'±', U' ',
};

// ISO 646: the characters in place of # $ @ [ \ ] ^ ` { | } ~, a blank where the set keeps
// ASCII's.
constexpr char kIso646Places[] = "#$@[\\]^`{|}~";
struct NationalSet {
  int set;
  char32_t at[12];
};
constexpr NationalSet kNational[] = {
    {9, {0, U'¤', 0, 0, 0, 0, 0, 0, 0, 0, 0, U'‾'}},
    {30, {0, U'¤', 0, U'Ä', U'Ö', U'Å', 0, 0, U'ä', U'ö', U'å', 0}},
    {32, {0, 0, 0, U'Æ', U'Ø', U'Å', 0, 0, U'æ', U'ø', U'å', U'‾'}},
    {33, {0, 0, U'§', U'Ä', U'Ö', U'Ü', 0, 0, U'ä', U'ö', U'ü', U'ß'}},
    {34, {U'£', 0, U'à', U'°', U'ç', U'§', 0, 0, U'é', U'ù', U'è', U'¨'}},
    {35, {U'£', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {36, {U'£', 0, U'§', U'°', U'ç', U'é', 0, U'ù', U'à', U'ò', U'è', U'ì'}},
    {37, {U'£', 0, U'§', U'¡', U'Ñ', U'¿', 0, 0, U'°', U'ñ', U'ç', 0}},
    {38, {0, 0, U'§', U'Ã', U'Ç', U'Õ', 0, 0, U'ã', U'ç', U'õ', U'°'}},
};

// The Symbol set's Greek letters in the places of the Latin ones, A to Z.
constexpr char32_t kSymbolCapitals[] = U"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
constexpr char32_t kSymbolSmall[] = U"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";

const NationalSet* nationalSet(int set) {
  for (const NationalSet& n : kNational)
    if (n.set == set) return &n;
  return nullptr;
}

}  // namespace

bool characterSetKnown(int set) {
  return set == 0 || set == 21 || set == 7 || set == 277 || set == 14 || set == 621 ||
         nationalSet(set) != nullptr;
}

char32_t characterInSet(int set, uint8_t byte) {
  if (set == 7) return byte >= 33 && byte <= 126 ? kRoman8[byte + 128 - 160] : byte;
  if (set == 277) return byte >= 160 ? kRoman8[byte - 160] : byte;
  if (set == 14) return byte;  // Latin 1 is Unicode's first 256
  if (set == 621) {
    if (byte >= 'A' && byte <= 'Z') return kSymbolCapitals[byte - 'A'];
    if (byte >= 'a' && byte <= 'z') return kSymbolSmall[byte - 'a'];
    switch (byte) {
      case '"':
        return U'∀';
      case '$':
        return U'∃';
      case '\'':
        return U'∋';
      case '*':
        return U'∗';
      case '-':
        return U'−';
      case '@':
        return U'≅';
      case '\\':
        return U'∴';
      case '^':
        return U'⊥';
      case '~':
        return U'∼';
      default:
        return byte;
    }
  }
  if (const NationalSet* n = nationalSet(set)) {
    const std::string_view places(kIso646Places);
    const size_t k = places.find(static_cast<char>(byte));
    if (k != std::string_view::npos && n->at[k]) return n->at[k];
    return byte;
  }
  return byte >= 128 ? kCodePage437[byte] : byte;
}

}  // namespace tavi
