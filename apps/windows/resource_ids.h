/* Identifiers of the programs' built-in resources, shared by the programs and their .rc files. */
#pragma once

#define IDI_GLIMMERFALL 1 /* the first icon: the one the shell shows for the file */
#define IDS_DESCRIPTION 1 /* the name the Screen Saver panel lists */
#define IDB_START 101     /* the saver window's 800 x 600 picture */
#define IDB_PREVIEW 102   /* the 153 x 115 preview picture */
#define IDB_THUMB1 111    /* the 50 x 38 thumbnail of scene 1; scene N is IDB_THUMB1 + N - 1 */
#define IDI_FEEDBACK 1    /* feedback.exe's window icon */
