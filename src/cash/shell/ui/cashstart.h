#pragma once

// The counter's start, in order: splash, title, store and sign-in, main
// window, birthday reminder, then the message loop.

// Opens the store named by cash.ini and signs the cashier in. False when the
// store cannot be opened (after the start-up error box) or nobody signed in;
// the program then ends without showing the counter.
bool DataModuleCreate();
// Closes the store; errors while closing are ignored.
void DataModuleDestroy();

// The whole program; returns its exit code.
int runCash();
