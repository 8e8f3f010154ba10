#pragma once

#include <QString>
#include <optional>

// Secrets the programs must give back in clear later (a service account's
// password), kept sealed with a key of this installation: the key file
// appDir + "secret.key", readable by its owner only, made at first use. A
// copy of the store alone reveals nothing.
QString sealSecret(const QString &clear);
// The clear text of a sealed secret. A value without the sealed form's
// prefix is an older store's clear text and comes back as it is. Nothing
// when the seal does not open (another installation's key, damaged text).
std::optional<QString> openSecret(const QString &stored);
bool isSealed(const QString &stored);
