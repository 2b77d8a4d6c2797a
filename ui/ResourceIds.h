#pragma once

// Numbers of the resources the windows load; the program's resource script
// binds each to its file.
#define QUENLOW_ICON 1
// Each picture is drawn for the densities of win32/Picture.h's kPictureDpis:
// its number is that of its 96-DPI drawing, the next ones those of the
// denser drawings, in that order.
#define QUENLOW_DETAILS_EMBLEM 110
#define QUENLOW_START_PICTURE 120
// The details window's picture after a load: the dump's verdict.
#define QUENLOW_VERDICT_GOOD 130
#define QUENLOW_VERDICT_UNCONFIRMED 140
#define QUENLOW_VERDICT_BAD 150
