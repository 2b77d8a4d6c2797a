#pragma once

// Numbers of the resources the windows load; the program's resource script
// binds each to its file.
#define QUENLOW_ICON 1
#define QUENLOW_DETAILS_EMBLEM 101
#define QUENLOW_START_PICTURE 102
// The details window's picture after a load: the dump's verdict.
#define QUENLOW_VERDICT_GOOD 103
#define QUENLOW_VERDICT_UNCONFIRMED 104
#define QUENLOW_VERDICT_BAD 105
