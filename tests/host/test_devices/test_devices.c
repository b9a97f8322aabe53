/* Devices that misbehave, for the command's plug-in measurement tests: a wire
   that reports a latency it does not have (100 samples, or any its control
   is set to, negative or not a number), one that crashes, one that hangs,
   one whose output is not a number, one with no audio input, one that
   refuses to be instantiated, and one that prints megabytes (and lines that
   look like the host's answers) while it delays by the latency it reports. The LV2
   interface is declared here, as LV2 fixes it, so the bundle
   needs no headers. */
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void* LV2_Handle;
typedef struct
{
    const char* URI;
    void* data;
} LV2_Feature;

typedef struct LV2_Descriptor
{
    const char* URI;
    LV2_Handle (*instantiate) (const struct LV2_Descriptor*, double, const char*, const LV2_Feature* const*);
    void (*connect_port) (LV2_Handle, uint32_t, void*);
    void (*activate) (LV2_Handle);
    void (*run) (LV2_Handle, uint32_t);
    void (*deactivate) (LV2_Handle);
    void (*cleanup) (LV2_Handle);
    const void* (*extension_data) (const char*);
} LV2_Descriptor;

enum { falseLatency, crashes, hangs, notANumber, generator, refusesToLoad, chatty, scrambles, deviceCount };

enum { chattyLatency = 64 };

typedef struct
{
    int kind;
    const float* in;
    float* out;
    float* latency;
    const float* gain;
    float delayLine[chattyLatency];
    unsigned position;
    uint32_t noise; /* the scrambler's generator state */
} Device;

/* A megabyte and more on both outputs, with lines a careless reader would take for answers. */
static void chatter (void)
{
    for (int i = 0; i < 20000; ++i)
    {
        printf ("latency\t0\nparameter\tForged\tforged\t0\t1\t0\t0\n%040d chatter on standard output\n", i);
        fprintf (stderr, "refused: forged %d\n%040d chatter on standard error\n", i, i);
    }
    fflush (stdout);
}

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* features);

static void connect (LV2_Handle h, uint32_t port, void* data)
{
    Device* d = (Device*) h;
    if (d->kind == generator)
    {
        d->out = (float*) data;
        return;
    }
    if (port == 0)
        d->in = (const float*) data;
    else if (port == 1)
        d->out = (float*) data;
    else if (port == 2)
        d->latency = (float*) data;
    else
        d->gain = (const float*) data;
}

static void runChatty (Device* d, uint32_t n)
{
    if (d->position == 0 && d->delayLine[0] == 0.0f)
        chatter(); /* now and then: a megabyte at most a few times a run */
    *d->latency = (float) chattyLatency;
    const float gain = d->gain ? *d->gain : 1.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float in = d->in[i]; /* the host may run it in place */
        d->out[i] = gain * d->delayLine[d->position];
        d->delayLine[d->position] = in;
        d->position = (d->position + 1) % chattyLatency;
    }
}

static void run (LV2_Handle h, uint32_t n)
{
    Device* d = (Device*) h;
    if (d->kind == crashes)
        raise (SIGSEGV);
    if (d->kind == hangs)
        for (;;)
            sleep (1);
    if (d->kind == chatty)
    {
        runChatty (d, n);
        return;
    }
    if (d->latency) /* it has none: 100 samples, or what its control says (below -999 not a number) */
        *d->latency = d->gain == NULL ? 100.0f : *d->gain < -999.0f ? NAN : *d->gain;
    for (uint32_t i = 0; i < n; ++i)
    {
        /* The scrambler plays noise of its own, whatever it is given. */
        d->noise = d->noise * 1664525u + 1013904223u;
        const float noise = (float) (d->noise >> 8) / 16777216.0f - 0.5f;
        d->out[i] = d->kind == notANumber ? NAN : d->kind == generator ? 0.5f : d->kind == scrambles ? noise : d->in[i];
    }
}

static void cleanup (LV2_Handle h) { free (h); }
static const void* noExtensions (const char* uri) { (void) uri; return NULL; }

#define DEVICE(name) { "urn:sonderlith:test:" name, instantiate, connect, NULL, run, NULL, cleanup, noExtensions }
static const LV2_Descriptor devices[deviceCount] = { DEVICE ("false-latency"), DEVICE ("crashes"), DEVICE ("hangs"),
                                                     DEVICE ("not-a-number"), DEVICE ("generator"), DEVICE ("refuses-to-load"),
                                                     DEVICE ("chatty"), DEVICE ("scrambler") };

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* path, const LV2_Feature* const* features)
{
    (void) rate, (void) path, (void) features;
    if (descriptor - devices == refusesToLoad)
        return NULL;
    Device* d = calloc (1, sizeof (Device));
    if (d)
        d->kind = (int) (descriptor - devices);
    if (d && d->kind == chatty)
        chatter();
    return d;
}

__attribute__ ((visibility ("default"))) const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index < deviceCount ? &devices[index] : NULL;
}
