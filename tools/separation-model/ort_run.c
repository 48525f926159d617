/* Runs the separation model in ONNX Runtime (C API) on the CPU.

   ort_run MODEL IN.bin OUT.bin FRAMES [THREADS]
       Streams FRAMES frames: reads FRAMES x 4 x 2048 floats of input planes from IN.bin, feeds
       each output state back into its input (position i to position i), writes FRAMES x 16 x
       2048 floats of output planes to OUT.bin.
   ort_run MODEL --bench N [THREADS]
       Times N inferences on random input with the states fed back; prints ms per inference.

   The first inference runs on uninitialised (NaN) tensors and the states are then zeroed, as
   the plug-in does when it prepares. */

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "onnxruntime_c_api.h"

static const OrtApi* ort;

static void check (OrtStatus* status)
{
    if (status != NULL)
    {
        fprintf (stderr, "onnxruntime: %s\n", ort->GetErrorMessage (status));
        exit (1);
    }
}

static double now_ms (void)
{
    struct timespec ts;
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

#define NUM_IO 6

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf (stderr, "usage: ort_run MODEL IN.bin OUT.bin FRAMES [THREADS] | MODEL --bench N [THREADS]\n");
        return 2;
    }
    const int bench = strcmp (argv[2], "--bench") == 0;
    const int frames = atoi (bench ? argv[3] : argv[4]);
    const int threads = bench ? (argc > 4 ? atoi (argv[4]) : 1) : (argc > 5 ? atoi (argv[5]) : 1);

    /* the plug-in runs on the 1.22 runtime, whose API table is version 22 */
    ort = OrtGetApiBase()->GetApi (22);
    if (ort == NULL)
    {
        fprintf (stderr, "ONNX Runtime API version 22 is not available\n");
        return 1;
    }
    OrtEnv* env;
    check (ort->CreateEnv (ORT_LOGGING_LEVEL_WARNING, "", &env));
    OrtSessionOptions* options;
    check (ort->CreateSessionOptions (&options));
    check (ort->SetIntraOpNumThreads (options, threads));
    check (ort->SetInterOpNumThreads (options, threads / 2 > 1 ? threads / 2 : 1));
    OrtSession* session;
    check (ort->CreateSession (env, argv[1], options, &session));
    OrtMemoryInfo* memory;
    check (ort->CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, &memory));
    OrtAllocator* allocator;
    check (ort->GetAllocatorWithDefaultOptions (&allocator));

    size_t numInputs, numOutputs;
    check (ort->SessionGetInputCount (session, &numInputs));
    check (ort->SessionGetOutputCount (session, &numOutputs));
    if (numInputs != NUM_IO || numOutputs != NUM_IO)
    {
        fprintf (stderr, "expected %d inputs and outputs, got %zu and %zu\n", NUM_IO, numInputs, numOutputs);
        return 1;
    }

    float* inData[NUM_IO];
    float* outData[NUM_IO];
    size_t inCount[NUM_IO], outCount[NUM_IO];
    OrtValue* inValues[NUM_IO];
    OrtValue* outValues[NUM_IO];
    const char* inNames[NUM_IO];
    const char* outNames[NUM_IO];
    for (int io = 0; io < 2; ++io)
    {
        for (size_t i = 0; i < NUM_IO; ++i)
        {
            OrtTypeInfo* typeInfo;
            char* name;
            if (io == 0)
            {
                check (ort->SessionGetInputTypeInfo (session, i, &typeInfo));
                check (ort->SessionGetInputName (session, i, allocator, &name));
            }
            else
            {
                check (ort->SessionGetOutputTypeInfo (session, i, &typeInfo));
                check (ort->SessionGetOutputName (session, i, allocator, &name));
            }
            const OrtTensorTypeAndShapeInfo* info;
            check (ort->CastTypeInfoToTensorInfo (typeInfo, &info));
            size_t rank;
            check (ort->GetDimensionsCount (info, &rank));
            int64_t dims[8];
            check (ort->GetDimensions (info, dims, rank));
            size_t count = 1;
            fprintf (stderr, "%s %zu \"%s\" [", io == 0 ? "input" : "output", i, name);
            for (size_t d = 0; d < rank; ++d)
            {
                fprintf (stderr, "%s%lld", d ? "," : "", (long long) dims[d]);
                count *= (size_t) dims[d];
            }
            fprintf (stderr, "]\n");
            float* data = malloc (count * sizeof (float));
            for (size_t k = 0; k < count; ++k)
                data[k] = NAN;
            OrtValue* value;
            check (ort->CreateTensorWithDataAsOrtValue (memory, data, count * sizeof (float), dims, rank,
                                                        ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value));
            if (io == 0)
            {
                inData[i] = data; inCount[i] = count; inValues[i] = value; inNames[i] = name;
            }
            else
            {
                outData[i] = data; outCount[i] = count; outValues[i] = value; outNames[i] = name;
            }
            ort->ReleaseTypeInfo (typeInfo);
        }
    }
    for (size_t i = 1; i < NUM_IO; ++i)
        if (inCount[i] != outCount[i])
        {
            fprintf (stderr, "state %zu: input and output sizes differ\n", i);
            return 1;
        }

    /* warm-up on garbage, then zero everything */
    check (ort->Run (session, NULL, inNames, (const OrtValue* const*) inValues, NUM_IO, outNames, NUM_IO, outValues));
    for (size_t i = 0; i < NUM_IO; ++i)
    {
        memset (inData[i], 0, inCount[i] * sizeof (float));
        memset (outData[i], 0, outCount[i] * sizeof (float));
    }

    FILE* in = NULL;
    FILE* out = NULL;
    if (! bench)
    {
        in = fopen (argv[2], "rb");
        out = fopen (argv[3], "wb");
        if (in == NULL || out == NULL)
        {
            fprintf (stderr, "cannot open the input or output file\n");
            return 1;
        }
    }
    srand (1);
    double total = 0;
    for (int f = 0; f < frames; ++f)
    {
        if (bench)
        {
            for (size_t k = 0; k < inCount[0]; ++k)
                inData[0][k] = ((float) rand() / RAND_MAX - 0.5f) * 100.0f;
        }
        else if (fread (inData[0], sizeof (float), inCount[0], in) != inCount[0])
        {
            fprintf (stderr, "short input at frame %d\n", f);
            return 1;
        }
        const double t0 = now_ms();
        check (ort->Run (session, NULL, inNames, (const OrtValue* const*) inValues, NUM_IO, outNames, NUM_IO, outValues));
        total += now_ms() - t0;
        for (size_t i = 1; i < NUM_IO; ++i)
            memcpy (inData[i], outData[i], inCount[i] * sizeof (float));
        if (! bench)
            fwrite (outData[0], sizeof (float), outCount[0], out);
    }
    if (bench)
        printf ("%.4f ms per inference (%d inferences, %d threads)\n", total / frames, frames, threads);
    if (in)
        fclose (in);
    if (out)
        fclose (out);
    return 0;
}
