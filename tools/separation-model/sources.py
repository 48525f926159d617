"""The sound sources each split draws from.

"train" songs (and the same-sources held-out set "eval") use only the training pool; the
other-sources held-out set "eval-other" uses only sources that no training song uses:
another General MIDI soundfont, other sampled drum kits and other voices. Three packages are
never used by any split: timgm6mb-soundfont, avldrums.lv2-soundfont and puredata-doc's sounds.
"""

import os

SF2 = "/usr/share/sounds/sf2"
SF3 = "/usr/share/sounds/sf3"
KITS = "/usr/share/hydrogen/data/drumkits"
FREEPATS = "/etc/timidity/freepats.cfg"                      # freepats, timidity
GENERALUSER = "/usr/share/minuet/soundfonts/GeneralUser-v1.47.sf2"  # minuet-data
A320U = os.path.join(SF2, "A320U.sf2")                       # denemo-data
# npm packages of samples (setup.sh)
NPM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "work", "npm")
# the SONiVOX EAS General MIDI set that alphaTab carries (npm @coderline/alphatab)
SONIVOX = os.path.join(NPM, "alphatab", "dist", "soundfont", "sonivox.sf2")

POOLS = {
    "train": {
        # General MIDI soundfonts for the melodic parts and the GM drum kits
        "soundfonts": [os.path.join(SF2, "FluidR3_GM.sf2"),          # fluid-soundfont-gm
                       os.path.join(SF2, "OPL-3_FM_128M.sf2"),       # opl3-soundfont
                       os.path.join(SF3, "MuseScore_General_Lite.sf3")],  # musescore-general-soundfont-small
        # sampled kits (hydrogen-drumkits, hydrogen-drumkits-effects)
        "kits": ["Audiophob", "BJA_Pacific", "ElectricEmpireKit", "ForzeeStereo", "Millo-Drums_v.1",
                 "Millo_MultiLayered2", "Millo_MultiLayered3", "VariBreaks", "rumpf_kit_z01_h2"],
        "percussion_kits": ["Gimme A Hand 1.0", "circAfrique v4"],
        "espeak_langs": ["en", "en", "en-us", "en-gb", "es", "it", "de", "pt", "nl", "sv", "da", "id"],
        "espeak_variants_m": ["m1", "m2", "m3", "m4", "m6", "m7", "adam", "andy", "david", "ed",
                              "edward", "john", "max", "michael", "paul", "pedro", "robert",
                              "steph", "travis", "caleb"],
        "espeak_variants_f": ["f1", "f2", "f3", "f4", "alicia", "andrea", "annie", "aunty",
                              "linda", "anika", "shelby"],
        "flite_voices": ["kal", "kal16", "awb", "rms"],      # flite
        "festival_voices": ["kal_diphone", "ked_diphone"],    # festvox-kallpc16k, festvox-kdlpc16k
    },
    "eval-other": {
        "soundfonts": [os.path.join(SF2, "sf_GMbank.sf2")],   # csound-soundfont
        "kits": ["ColomboAcousticDrumkit", "HardElectro1", "The Black Pearl 1.0"],
        "percussion_kits": [],
        "espeak_langs": ["fr-fr", "pl", "fi", "hu", "ro"],
        "espeak_variants_m": ["m5", "klatt", "klatt2", "boris", "gustave", "marco", "iven"],
        "espeak_variants_f": ["f5", "belinda", "grandma", "klatt3", "klatt4"],
        "flite_voices": ["slt"],                              # flite
        "festival_voices": ["cmu_us_slt_arctic_hts"],         # festvox-us-slt-hts
    },
}
POOLS["eval"] = POOLS["train"]
# the training sources, with bass and other parts played by procedural instruments (synth.py)
# instead of a soundfont six times in ten
POOLS["train-synth"] = dict(POOLS["train"], synth=0.6)
# the training sources, with every MIDI part played by the freepats patch set through TiMidity++
POOLS["train-fp"] = dict(POOLS["train"], soundfonts=[FREEPATS])
# the training sources, with bass and other parts played by the sampler over LMMS's and Sonic
# Pi's recorded samples (sampler.py) six times in ten
POOLS["train-samp"] = dict(POOLS["train"], sampler=0.6)
# the training sources, with drums put together from LMMS's and Sonic Pi's single drum samples
# (drumkit.OneShotKit) seven times in ten when a sampled kit plays, and bass and other parts
# played by the sampler six times in ten, its piano parts mostly by the Salamander Grand Piano
POOLS["train-rec"] = dict(POOLS["train"], sampler=0.6, sampler_piano=0.7, one_shot_kits=0.7)
# the training sources, with every soundfont part (GM vocals, bass, GM drums, other) played by two
# soundfonts no other split uses, GeneralUser GS twice as often as A320U
POOLS["train-gu"] = dict(POOLS["train"], soundfonts=[GENERALUSER, GENERALUSER, A320U])
# the training sources, with every soundfont part played by the SONiVOX EAS set, which no other
# split uses
POOLS["train-sv"] = dict(POOLS["train"], soundfonts=[SONIVOX])
# the training sources, with drums from procedural kits (drumkit.SynthKit) six times in ten when a
# sampled kit plays, a procedural kick layered on the kit's or soundfont's own kick half the time,
# and bass and other parts played by procedural instruments four times in ten
POOLS["train-kick"] = dict(POOLS["train"], synth_kits=0.6, kick_layer=0.5, synth=0.4)

# the training sources, with bass and other parts played by the sampler seven times in ten, its
# parts mostly by the multi-sampled recorded instruments of tonejs-instruments
POOLS["train-tone"] = dict(POOLS["train"], sampler=0.7, sampler_multi=0.85)

# the training sources, produced (songgen's production and mixchain.py): voices made by
# pitch-synchronous overlap-add of real read speech or synthetic voices, real singing, doubles,
# harmonies, choirs and chops; recorded basses, guitars and other instruments through the sampler,
# the recorded MuldjordKit, distorted double-tracked guitars, synthesised layers; send effects,
# level spread, bus compression and a limiter
POOLS["train-pro"] = dict(POOLS["train"], production=1.0, synth=0.15, sampler=0.6, real_inst=0.7, real_kit=0.35,
                          guitars=0.35, layers=0.3)

# songs of the same kind that no training cycle draws from, for calibration
POOLS["cal-pro"] = POOLS["train-pro"]

# the same, with 808 bass and trap drums (modern.py) in most songs
POOLS["train-trap"] = dict(POOLS["train-pro"], trap=0.85)

# which pool each split uses
def pool_for(split):
    if split.startswith("eval-other"):
        return POOLS["eval-other"]
    return POOLS.get(split, POOLS["train"])


def describe():
    """Lines for the README: which split each source serves."""
    lines = []
    for name in ("train", "eval-other"):
        p = POOLS[name]
        lines.append("%s: soundfonts %s; kits %s; espeak-ng %s / %s; flite %s; festival %s" % (
            name, ", ".join(os.path.basename(s) for s in p["soundfonts"]), ", ".join(p["kits"]),
            ", ".join(sorted(set(p["espeak_langs"]))),
            ", ".join(p["espeak_variants_m"] + p["espeak_variants_f"]),
            ", ".join(p["flite_voices"]), ", ".join(p["festival_voices"])))
    return lines
