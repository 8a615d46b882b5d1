#pragma once
// The character sets CS and CA choose: what each byte of a label stands for.
//
//   0, 21          ASCII (the 7475A's set 0; HP-GL/2's 21 is ASCII's symbol set 0U); bytes of
//                  128 and more as the PC's code page 437, as the system's own plots write them
//   7              the 7475A's Roman-8 extensions: bytes 33 to 126 are Roman-8's 161 to 254
//   277            Roman-8 (8U): ASCII, and Roman-8's signs and accented letters from 161
//   14             ISO 8859-1, Latin 1 (0N)
//   9, 30 to 38    ISO 646: 9 the international reference version, 30 Swedish, 32 Norwegian,
//                  33 German, 34 French, 35 United Kingdom, 36 Italian, 37 Spanish,
//                  38 Portuguese (the national letters in place of # $ @ [ \ ] ^ ` { | } ~)
//   621            the Symbol set (19M): the Latin letters as Greek ones, as the mathematical
//                  type's layout has them, and a few mathematical signs
// Another set is drawn as ASCII and named.
#include <cstdint>

namespace tavi {

bool characterSetKnown(int set);

// What `byte` stands for in `set`, in Unicode.
char32_t characterInSet(int set, uint8_t byte);

}  // namespace tavi
