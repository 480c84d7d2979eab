// Creates a project from a TIFF series, opens it and places the crosshair, through the C functions alone.

#include "labview/labviewfacade.h"

#include <tiffio.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// In C, enum constants are constant expressions and can size arrays such as the pixel row, which a
// const int could not do without making them variable-length.
enum
{
    k_width = 24,
    k_height = 16,
    k_depth = 8,
    k_frames = 3,
    k_maxOpeningFrames = 600
};

// Failed checks are only counted, so one run reports them all; main turns the count into the exit
// code.
static int s_failures = 0;

// A macro, because only there can the condition's text and the caller's line be captured.
#define CHECK(condition) Check((condition), #condition, __LINE__)

static void Check(bool holds, const char* condition, int line)
{
    if (holds)
        return;
    fprintf(stderr, "labviewfacade_test.c:%d: %s does not hold\n", line, condition);
    ++s_failures;
}

// The result of fclose is returned because buffered text may reach the disk only then, and fail
// there.
static bool WriteText(const char* path, const char* text)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    fputs(text, file);
    return fclose(file) == 0;
}

// True for folders as well as files; the checks below ask for both.
static bool Exists(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

/// One time point: 8-bit pages with a bright bar that moves with the frame.
static bool WriteStack(const char* path, int frame)
{
    TIFF* tiff = TIFFOpen(path, "w");
    if (!tiff)
        return false;
    // All rows of all pages are the same: frame 0 is bright in columns 0 to 3, frame 1 in columns
    // 4 to 7.
    unsigned char row[k_width];
    for (int x = 0; x < k_width; ++x)
        row[x] = x / 4 == frame ? 250 : 10;
    for (int page = 0; page < k_depth; ++page)
    {
        // TIFFWriteDirectory begins a new, empty directory, so the tags have to be set again for
        // each page.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, k_width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, k_height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, k_height);
        for (int y = 0; y < k_height; ++y)
            TIFFWriteScanline(tiff, row, (uint32_t)y, 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

static bool CrosshairIsAt(int x, int y, int z)
{
    return LabViewFacade_GetCrosshairPositionX() == x && LabViewFacade_GetCrosshairPositionY() == y &&
           LabViewFacade_GetCrosshairPositionZ() == z;
}

int main(void)
{
    const char* home = getenv("HOME");
    char series[1024], projects[1024], path[4096];
    snprintf(series, sizeof series, "%s/series", home);
    snprintf(projects, sizeof projects, "%s/projects", home);
    mkdir(series, 0755);
    for (int frame = 0; frame < k_frames; ++frame)
    {
        snprintf(path, sizeof path, "%s/cells_t%d.tif", series, frame);
        CHECK(WriteStack(path, frame));
    }

    LabViewFacade_Init();
    // A second Init must do no harm.
    LabViewFacade_Init();
    CHECK(!LabViewFacade_IsGoingToClose());
    CHECK(CrosshairIsAt(0, 0, 0));

    // A type that the facade does not convert leaves nothing behind.
    snprintf(path, sizeof path, "%s/notes.lif", series);
    CHECK(WriteText(path, "not a microscope file"));
    CHECK(!LabViewFacade_CreateProject("notes", projects, path, false));
    snprintf(path, sizeof path, "%s/notes", projects);
    CHECK(!Exists(path));

    // Nor does a file that does not read.
    snprintf(path, sizeof path, "%s/broken", home);
    mkdir(path, 0755);
    snprintf(path, sizeof path, "%s/broken/stack.tif", home);
    // Begins like a little-endian TIFF, but no image follows.
    CHECK(WriteText(path, "II* and then nothing"));
    CHECK(!LabViewFacade_CreateProject("broken", projects, path, false));
    snprintf(path, sizeof path, "%s/broken", projects);
    CHECK(!Exists(path));

    // A conversion that fails takes back the project's files, and only those, from a folder that was there before.
    char stale[2048], kept[4096];
    snprintf(stale, sizeof stale, "%s/stale", projects);
    // The parent folder has to exist before stale can be made in it.
    mkdir(projects, 0755);
    mkdir(stale, 0755);
    snprintf(kept, sizeof kept, "%s/notes.txt", stale);
    CHECK(WriteText(kept, "the user's own"));
    snprintf(path, sizeof path, "%s/stale_t1.tif", stale);
    CHECK(WriteText(path, "II* and then nothing"));
    // Written after stale_t1.tif so that path still names this readable stack in the call and the
    // check below; the conversion fails on the unreadable one beside it.
    snprintf(path, sizeof path, "%s/stale_t0.tif", stale);
    CHECK(WriteStack(path, 0));
    CHECK(!LabViewFacade_CreateProject("stale", projects, path, true));
    CHECK(Exists(kept) && Exists(path));
    snprintf(path, sizeof path, "%s/stale/stale.qzg", projects);
    CHECK(!Exists(path));
    snprintf(path, sizeof path, "%s/stale/_meta", projects);
    CHECK(!Exists(path));

    snprintf(path, sizeof path, "%s/cells_t0.tif", series);
    CHECK(LabViewFacade_CreateProject("cells", projects, path, true));
    snprintf(path, sizeof path, "%s/cells/cells.qzg", projects);
    CHECK(Exists(path));

    LabViewFacade_OpenProject(path);
    int frames = 0;
    // Opening takes several updates, and the crosshair stays where it was until the project is
    // ready. Setting it again each time and waiting for 5, 6, 7, a position inside the volume,
    // shows when that is; the limit ends the loop if it never happens.
    for (; frames < k_maxOpeningFrames && !CrosshairIsAt(5, 6, 7); ++frames)
    {
        LabViewFacade_Update();
        LabViewFacade_SetCrosshair(5, 6, 7, true);
    }
    CHECK(frames < k_maxOpeningFrames);
    // A different position, read back without an update in between, shows that setting takes
    // effect at once.
    LabViewFacade_SetCrosshair(k_width / 2, k_height / 2, k_depth / 2, true);
    CHECK(CrosshairIsAt(k_width / 2, k_height / 2, k_depth / 2));
    // Nothing reads the region back; the calls and the two updates only have to run through.
    LabViewFacade_SetROI(20, 12, 6, 2, 3, 1);
    LabViewFacade_ToForeground();
    LabViewFacade_Update();
    LabViewFacade_Update();

    LabViewFacade_Terminate();
    // The getters must still answer after Terminate, with the same values as before a project was
    // opened.
    CHECK(CrosshairIsAt(0, 0, 0));
    CHECK(!LabViewFacade_IsGoingToClose());

    if (s_failures == 0)
        puts("The C functions created, opened and marked the project.");
    // Returns 0 or 1 instead of the count, because an exit status keeps only 8 bits on POSIX and
    // 256 failures would look like success.
    return s_failures == 0 ? 0 : 1;
}
