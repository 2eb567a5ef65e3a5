#include "engine/config.h"

#include <cstdio>
#include <cstring>

#include "core/platform.h"
#include "engine/settings.h"

void ResetSettings() { ResetSettingValues(); }

void ReadConfig() {
    // Only a regular file is read: anything else of that name (a folder, a
    // named pipe, which would hold the start for ever) counts as missing.
    FILE* file = OpenRegularFile("Vardeno.ini", "r", nullptr);
    if (!file) {
        // A comment line, so that a front end reading it before the features is not put off.
        printf("# Vardeno.ini initialization file not found!\n");
        return;
    }
    char szText[256];
    while (fgets(szText, sizeof szText, file) && szText[0] != 0) {
        // Text mode on Windows drops the CR of a CR LF line end; do the same here.
        size_t length = strlen(szText);
        if (length >= 2 && szText[length - 2] == '\r' && szText[length - 1] == '\n') {
            szText[length - 2] = '\n';
            szText[length - 1] = 0;
        }
        ReadSettingLine(szText);
    }
    fclose(file);
}
