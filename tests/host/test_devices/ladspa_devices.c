/* LADSPA devices for the plug-in host's tests, one library per variant:
   SONDERLITH_LADSPA_CONTROLS builds a gain whose controls carry every kind
   of range hint (a dB gain from -24 to 72, a sample-rate relative
   logarithmic corner, an integer, a toggle, a UTF-8 name); _CRASHES and
   _HANGS build libraries whose descriptor function crashes or never
   returns, as a broken plug-in among the installed ones does. */
#include <ladspa.h>

#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#if defined(SONDERLITH_LADSPA_CRASHES) || defined(SONDERLITH_LADSPA_HANGS)

__attribute__ ((visibility ("default"))) const LADSPA_Descriptor* ladspa_descriptor (unsigned long index)
{
    (void) index;
#ifdef SONDERLITH_LADSPA_CRASHES
    raise (SIGSEGV);
#else
    for (;;)
        pause();
#endif
    return NULL;
}

#else

enum { input, output, drive, corner, stages, bypass, size, portCount };

typedef struct
{
    LADSPA_Data* ports[portCount];
} Gain;

static LADSPA_Handle instantiate (const LADSPA_Descriptor* d, unsigned long rate)
{
    (void) d;
    (void) rate;
    return calloc (1, sizeof (Gain));
}

static void connect (LADSPA_Handle h, unsigned long port, LADSPA_Data* data) { ((Gain*) h)->ports[port] = data; }

/* y = x * 10^(drive/20) * stages, or x when bypassed: what the controls hold reaches the output. */
static void run (LADSPA_Handle h, unsigned long n)
{
    Gain* g = (Gain*) h;
    const float gain = *g->ports[bypass] > 0.5f ? 1.0f : powf (10.0f, *g->ports[drive] / 20.0f) * *g->ports[stages];
    for (unsigned long i = 0; i < n; ++i)
        g->ports[output][i] = g->ports[input][i] * gain;
}

static void cleanup (LADSPA_Handle h) { free (h); }

static const LADSPA_PortDescriptor kinds[portCount] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
};

static const char* const names[portCount] = { "Input", "Output", "Drive (dB)", "Corner (Hz)", "Stages", "Bypass", "Gr\xc3\xb6\xc3\x9f" "e" };

static const LADSPA_PortRangeHint hints[portCount] = {
    { 0, 0, 0 },
    { 0, 0, 0 },
    { LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_0, -24.0f, 72.0f },
    { LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MIDDLE, 0.0001f, 0.25f },
    { LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_MINIMUM, 1.0f, 8.0f },
    { LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0.0f, 0.0f },
    { LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_HIGH, 0.0f, 10.0f },
};

static const LADSPA_Descriptor gain = {
    4242101, "controls", LADSPA_PROPERTY_HARD_RT_CAPABLE, "Sonderlith test controls \xe2\x80\x93 gain", "Sonderlith tests", "None",
    portCount, kinds, names, hints, NULL, instantiate, connect, NULL, run, NULL, NULL, NULL, cleanup,
};

__attribute__ ((visibility ("default"))) const LADSPA_Descriptor* ladspa_descriptor (unsigned long index) { return index == 0 ? &gain : NULL; }

#endif
