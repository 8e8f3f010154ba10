#pragma once

#include <QString>

// Operator passwords are kept as salted Argon2id hashes (libsodium), never as
// the password itself. An empty password is hashed like any other, so an
// account with an empty password accepts only an empty entry.
QString HashPassword(const QString &clear);
// Exact comparison (case-sensitive). Also accepts the stored forms of older
// stores: the empty text (an empty password) and the one-byte scrambled text;
// NeedsRehash tells the caller to store a fresh hash after such a match.
bool CheckPassword(const QString &typed, const QString &stored);
bool NeedsRehash(const QString &stored);

// The old one-byte XOR scrambling of older stores, kept only to read them.
QString ScramblePassword(const QString &text);
