#pragma once

// Between X keysyms and the Unicode characters they type. A keysym names one code point: the
// Latin-1 ones are the code point itself, any other character has the keysym 0x01000000 plus its
// code point, and the older national keysyms (Cyrillic_a, Greek_alpha, kana_A, ...) that most
// layouts still use have a fixed code point each.

// The character `keysym` types, or 0 for keysyms that type none (modifiers, dead keys, function
// and keypad keys).
char32_t keysymCodePoint(unsigned long keysym);

// The keysym that types `codePoint` on a key mapped to it alone.
unsigned long unicodeKeysym(char32_t codePoint);
