#include "TestEffectPlugin.h"

#include <cstring>

void TestEffectPlugin::log(const QString &line)
{
    // Reads, appends and writes back the whole list, because the property hands out a copy.
    setProperty("log", property("log").toStringList() << line);
}

QStringList TestEffectPlugin::effectNames()
{
    return {QStringLiteral("copy"), QStringLiteral("slow"), QStringLiteral("fail"), QStringLiteral("starfilter")};
}

QMap<QString, float> *TestEffectPlugin::libParamsMap(QString effectName)
{
    log("params " + effectName);
    // The map is never cleared, so keys from an earlier request stay alongside those of the next
    // one.
    if (effectName == QLatin1String("copy") || effectName == QLatin1String("slow"))
        m_params.insert(QStringLiteral("gain"), 1);
    if (effectName == QLatin1String("slow"))
        m_params.insert(QStringLiteral("steps"), 10);
    if (effectName == QLatin1String("starfilter")) {
        // The real plug-in's keys and defaults for this effect.
        const char *keys[] = {"starType", "outputType", "threshold", "length", "intensity",
                              "angle", "nop", "sharpeness", "saturation", "hue", "rainbowIntensity",
                              "rainbowfreq", "secondIntensity", "softflareIntensity", "ringflareIntensity"};
        for (const char *key : keys)
            m_params.insert(QLatin1String(key), 0);
        // Overrides the zero the loop just gave 'nop'.
        m_params.insert(QStringLiteral("nop"), 4);
    }
    return &m_params;
}

void TestEffectPlugin::copyWithGain(const HVPImage *in, HVPImage *out, int gain)
{
    // One plane of stride times height bytes; plane1 and plane2 are not read.
    const size_t size = size_t(in->stride) * in->height;
    // Ownership 0 means the output has no buffer yet: take the input's header, allocate plane 0
    // and mark it owned so deAlloc will free it.
    if (out->ownership == 0) {
        *out = *in;
        out->plane0 = new uint8_t[size];
        out->plane1 = out->plane2 = nullptr;
        out->parent = out;
        out->ownership = 1;
    }
    for (size_t i = 0; i < size; ++i)
        out->plane0[i] = uint8_t(in->plane0[i] + gain);
}

int TestEffectPlugin::applyEffect(QString effectName, HVEffectPluginIO *io)
{
    HVEffectInputs *in = io->inputs;
    QStringList firsts;
    // Only the first sample of each input and mask is logged, which is enough to tell the test
    // images apart.
    for (const HVPImage *image : in->images)
        firsts << QString::number(image->plane0[0]);
    QStringList masks;
    for (const HVPImage *mask : in->masks)
        masks << QString::number(mask->plane0[0]);
    log(QStringLiteral("apply %1 in=%2 masks=%3 step=%4/%5 gain=%6 out=%7")
            .arg(effectName, firsts.join(','), masks.join(','))
            .arg(in->progress.stepProgress)
            .arg(in->progress.progressScale)
            .arg(m_params.value(QStringLiteral("gain")))
            .arg(io->outputs->first()->ownership));
    // Returns before the output is touched, so its buffer and ownership stay as they came in.
    if (effectName == QLatin1String("fail"))
        return 6;
    if (effectName == QLatin1String("starfilter")) {
        QStringList values;
        for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
            values << it.key() + "=" + QString::number(double(it.value()));
        log("values " + values.join(' '));
    }
    if (effectName == QLatin1String("slow")) {
        const int steps = int(m_params.value(QStringLiteral("steps")));
        for (int i = 1; i <= steps; ++i) {
            // With stepProgress 100 and 10 steps, the callback sees 10, 20 and so on up to 100.
            const int portion = in->progress.stepProgress * i / steps;
            // A zero from the callback means stop: 14 is returned and the output is left
            // unwritten.
            if (in->progress.progressCallback(portion, in->progress.progressScale, in->progress.progressContext) == 0)
                return 14;
        }
    }
    // starfilter copies unchanged; copy and slow add the gain, which is 0 if libParamsMap was
    // never asked for it.
    const int gain = effectName == QLatin1String("starfilter") ? 0 : int(m_params.value(QStringLiteral("gain")));
    copyWithGain(in->images.first(), io->outputs->first(), gain);
    return 1;
}

void TestEffectPlugin::deAlloc(HVPImage *image)
{
    // Logs the first sample being freed, or -1 when plane 0 is already null.
    log(QStringLiteral("deAlloc %1").arg(image->plane0 ? image->plane0[0] : -1));
    delete[] image->plane0;
    image->plane0 = nullptr;
    // Back to 0, so the next copyWithGain allocates a new buffer.
    image->ownership = 0;
}

void TestEffectPlugin::setMaskFilename(QString path)
{
    // Only logs the path; no mask is read.
    log("mask " + path);
}
