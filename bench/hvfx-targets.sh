#!/bin/bash
# Times the effects against their speed targets with tools/hvfx, on 24-megapixel test photos made
# once into build/bench/photos: the synthetic night photo (also at 1920x1080 and with 1 % of its
# pixels highlights), the sample photo scaled up, a gradient mask and a depth map.
#   bench/hvfx-targets.sh [star|points|blurs|warps|all] [REPEAT]
# One line a case: label | effect_ms (median) copy_ms (median of a plain copy) ratio | load average.
# Run it on an idle machine; anything else running shows in the figures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
hvfx=$build/bin/hvfx
photos=$build/bench/photos
part=${1:-all}
repeat=${2:-5}
mkdir -p "$photos"

make_photo() { # file command...
  local file=$1; shift
  [ -f "$file" ] || "$@" >/dev/null
}
make_photo "$photos/night24.tif" "$build/bench/nightphoto" "$photos/night24.tif" 6000 4000
make_photo "$photos/night24_1pct.tif" "$build/bench/nightphoto" "$photos/night24_1pct.tif" 6000 4000 0.01
make_photo "$photos/nighthd.tif" "$build/bench/nightphoto" "$photos/nighthd.tif" 1920 1080
make_photo "$photos/day24.tif" convert "$top/resources/rocket.jpg" -resize '6000x4000!' -compress none "$photos/day24.tif"
make_photo "$photos/mask24.tif" convert -size 4000x6000 gradient:white-black -rotate 90 -colorspace Gray -depth 8 \
  -compress none "$photos/mask24.tif"
make_photo "$photos/depth24.tif" convert -size 6000x4000 gradient:black-white -colorspace Gray -depth 8 \
  -compress none "$photos/depth24.tif"

N=$photos/night24.tif D=$photos/day24.tif M=$photos/mask24.tif Z=$photos/depth24.tif
star=(threshold=0.9 intensity=1 length=0.1 angle=30 nop=4 sharpeness=0.3 rainbowIntensity=0.5 rainbowfreq=0.3
      secondIntensity=0.5 softflareIntensity=0.5 ringflareIntensity=0.5)

one() { # label image effect key=value...
  local label=$1 image=$2; shift 2
  local result
  result=$("$hvfx" "$image" "$photos/out.tif" "$@" --repeat "$repeat" 2>&1 | tail -1)
  echo "$label | $result | load $(cut -d' ' -f1 /proc/loadavg)"
}

if [ "$part" = star ] || [ "$part" = all ]; then
  one "star 24 MP (<= 120 ms)" "$N" starfilter "${star[@]}"
  one "star 1920x1080 (<= 8 ms)" "$photos/nighthd.tif" starfilter "${star[@]}"
  one "star 24 MP, 1 % highlights (< 300 ms)" "$photos/night24_1pct.tif" starfilter "${star[@]}"
  for length in 0.005 0.01 0.02 0.05 0.1 0.2 0.4 1.0; do
    one "star 24 MP, length $length (flat)" "$N" starfilter "${star[@]}" length=$length
  done
fi
if [ "$part" = points ] || [ "$part" = all ]; then # ratio <= 3
  one temperature "$N" temperature destTemp=3000
  one "adjustment, tone" "$N" adjustment brightness=0.2 contrast=0.3 shadow=0.2 highlight=-0.2 tint=0.1 castMag=0.2 castColor=30
  one "adjustment, saturation" "$N" adjustment brightness=0.2 contrast=0.3 saturation=0.3 saturationBoost=0.4
  one colortone "$N" colortone
  one "colortone, mask" "$N" colortone ctUseMask=1 --mask "$M"
  one "hls, night" "$N" hlsadjust hueCenter=30 hueSigma=20 lumGain=0.2 satGain=0.3 hueShift=20
  one "hls, sky" "$D" hlsadjust hueCenter=210 hueSigma=20 lumGain=0.2 satGain=0.3 hueShift=20
  one "grain, mono" "$N" grain grainType=0 grainAmount=0.5 grainSize=0.3
  one "grain, colour" "$N" grain grainType=1 grainAmount=0.5 grainSize=0.3
  one "grain, colour, finest" "$N" grain grainType=1 grainAmount=0.5 grainSize=0
  one blend "$N" blend blendType=3 --second "$D" --mask "$M"
  one colorblend "$N" colorblend rValue=60000 gValue=30000 bValue=10000 --mask "$M"
  one arop "$N" arop arType=1 --second "$D"
  one vignette2 "$N" vignette2 v2Amount=0.8 --mask "$M"
  one vignette "$N" vignette vigSize=0.5 feather=0.4 roundness=0.1 --mask "$M"
  one maskadjust "$N" maskadjust maVigSize=0.3 maVigStrength=0.5 maContrast=1.2 maBrightness=5 --mask "$M"
  one gradcolor "$N" gradcolor natType=0 natFeather=0.3 natRotation=20 --mask "$M"
fi
if [ "$part" = blurs ] || [ "$part" = all ]; then # <= 400 ms, lens blur flat in amount
  for amount in 0.006 0.02 0.03 0.1 0.25 1.0; do one "lensblur $amount" "$D" lensblur amount=$amount; done
  one "motion, line" "$D" motionblur motionType=0
  one "motion, zoom" "$D" motionblur motionType=1
  one "motion, spin" "$D" motionblur motionType=2
  one doflensblur "$D" doflensblur --mask "$Z"
  one customblur "$D" customblur natBlurAmount=0.25 --mask "$M"
fi
if [ "$part" = warps ] || [ "$part" = all ]; then # <= 400 ms
  one fisheye "$D" fisheye flLevel=0.5
  one geomdistortion "$D" geomdistortion
  one diffusion "$D" diffusion softness=0.5 diffusionLevel=0.5
  one refocus "$D" refocus radius=3 sharpen=1.5
  one prism "$D" prism
  one reflector "$D" reflector
  one adaptexp "$D" adaptexp adaptExp=0.5 contrast=0.2
  one naturalmask "$D" naturalmask natFeather=0.3
  one depth2blurmap "$Z" depth2blurmap d2bFocus=0.5
fi
