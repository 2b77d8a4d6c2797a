#pragma once

// Numbers of the program's resources, shared by Quenlow.rc and the windows.
#define QUENLOW_ICON 1
#define QUENLOW_DETAILS_EMBLEM 101
#define QUENLOW_START_PICTURE 102
