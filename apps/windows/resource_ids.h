/* Identifiers of the screen saver's built-in resources, shared by the program and its .rc file. */
#pragma once

#define IDI_GLIMMERFALL 1 /* the first icon: the one the shell shows for the file */
#define IDS_DESCRIPTION 1 /* the name the Screen Saver panel lists */
#define IDB_START 101     /* the saver window's 800 x 600 picture */
#define IDB_PREVIEW 102   /* the 153 x 115 preview picture */
