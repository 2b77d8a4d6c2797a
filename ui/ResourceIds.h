#pragma once

// Numbers of the resources the windows load; the program's resource script
// binds each to its file.
#define QUENLOW_ICON 1
#define QUENLOW_DETAILS_EMBLEM 101
#define QUENLOW_START_PICTURE 102
