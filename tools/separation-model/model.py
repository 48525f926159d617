"""Frame-causal band-split recurrent separation network.

Input per frame: the stereo spectrum planes [4, 2048] (re L, re R, im L, im R).
Per-bin features (level-normalised log power and a left/right balance) are cut
into 128 bands and embedded by band-specific linear maps. Five blocks each run
a GRU over time with the 128 bands as the batch (hidden size 64: these are the
five recurrent states [1, 128, 64]) and then mix information across bands. A
per-bin decoder turns each band's latent, the bin's own features and a learned
bin embedding into four stereo complex masks: softmax weights over the stems
(so the stems sum to the mixture) times a bounded phase term. The masks are
applied to the input spectrum inside the network, so zero input gives zero
output whatever the state.
"""

import math

import torch
import torch.nn as nn
import torch.nn.functional as F

BINS = 2048
NUM_BANDS = 128
HIDDEN = 64
NUM_BLOCKS = 5
NUM_STEMS = 4
# (band width in bins, number of bands): 128 bands covering bins 0..2047
BAND_LAYOUT = ((2, 32), (4, 32), (8, 24), (16, 16), (32, 4), (64, 20))
NUM_FEATURES = 2
POWER_EPS = 1e-6
MAX_PHASE_TERM = 0.5


def band_of_bin():
    idx = []
    band = 0
    for width, count in BAND_LAYOUT:
        for _ in range(count):
            idx += [band] * width
            band += 1
    assert band == NUM_BANDS and len(idx) == BINS
    return torch.tensor(idx, dtype=torch.long)


class Block(nn.Module):
    def __init__(self, ffn_dim=0):
        super().__init__()
        self.norm_t = nn.LayerNorm(HIDDEN)
        self.gru = nn.GRU(HIDDEN, HIDDEN)
        self.norm_f = nn.LayerNorm(HIDDEN)
        self.band_mix = nn.Parameter(torch.eye(NUM_BANDS) + 0.02 * torch.randn(NUM_BANDS, NUM_BANDS))
        self.band_bias = nn.Parameter(torch.zeros(NUM_BANDS, 1))
        self.chan = nn.Linear(HIDDEN, HIDDEN)
        nn.init.zeros_(self.chan.weight)
        nn.init.zeros_(self.chan.bias)
        self.ffn_dim = ffn_dim
        if ffn_dim:
            # per-band feed-forward layer; its output starts at zero so the block starts as
            # the identity there
            self.norm_c = nn.LayerNorm(HIDDEN)
            self.ffn_in = nn.Linear(HIDDEN, ffn_dim)
            self.ffn_out = nn.Linear(ffn_dim, HIDDEN)
            nn.init.zeros_(self.ffn_out.weight)
            nn.init.zeros_(self.ffn_out.bias)

    def mix(self, z):
        # z [..., 128, 64]: cross-band linear map, then a channel map (and the feed-forward layer)
        u = self.norm_f(z)
        u = torch.matmul(self.band_mix, u) + self.band_bias
        z = z + self.chan(F.gelu(u))
        if self.ffn_dim:
            z = z + self.ffn_out(F.gelu(self.ffn_in(self.norm_c(z))))
        return z

    def forward_seq(self, z, h0=None):
        # z [B, T, 128, 64]
        b, t, nb, c = z.shape
        y = self.norm_t(z).permute(1, 0, 2, 3).reshape(t, b * nb, c)
        y, h = self.gru(y, h0)
        z = z + y.reshape(t, b, nb, c).permute(1, 0, 2, 3)
        return self.mix(z), h

    def forward_step(self, z, h):
        # z [1, 128, 64], h [1, 128, 64]: one GRU step with the bands as batch, written out in
        # plain operators (ONNX Runtime runs these faster than its GRU kernel at length 1)
        x = self.norm_t(z)
        gi = F.linear(x, self.gru.weight_ih_l0, self.gru.bias_ih_l0)
        gh = F.linear(h, self.gru.weight_hh_l0, self.gru.bias_hh_l0)
        rz = torch.sigmoid(gi[..., :2 * HIDDEN] + gh[..., :2 * HIDDEN])
        r, u = rz[..., :HIDDEN], rz[..., HIDDEN:]
        n = torch.tanh(gi[..., 2 * HIDDEN:] + r * gh[..., 2 * HIDDEN:])
        h = n + u * (h - n)
        return self.mix(z + h), h


class SeparationNet(nn.Module):
    def __init__(self, enc_dim=40, head_dim=32, ffn_dim=0):
        super().__init__()
        self.config = {"enc_dim": enc_dim, "head_dim": head_dim, "ffn_dim": ffn_dim}
        self.register_buffer("band_index", band_of_bin(), persistent=False)
        self.enc_w = nn.ParameterList()
        self.enc_b = nn.ParameterList()
        for width, count in BAND_LAYOUT:
            fan_in = width * NUM_FEATURES
            self.enc_w.append(nn.Parameter(torch.randn(count, fan_in, enc_dim) / math.sqrt(fan_in)))
            self.enc_b.append(nn.Parameter(torch.zeros(count, 1, enc_dim)))
        self.enc_level = nn.Linear(1, enc_dim)
        self.enc_proj = nn.Linear(enc_dim, HIDDEN)
        self.enc_norm = nn.LayerNorm(HIDDEN)
        self.blocks = nn.ModuleList(Block(ffn_dim) for _ in range(NUM_BLOCKS))
        self.dec_norm = nn.LayerNorm(HIDDEN)
        self.dec_band = nn.Linear(HIDDEN, head_dim)
        self.dec_bin = nn.Linear(NUM_FEATURES, head_dim)
        self.dec_pos = nn.Parameter(0.02 * torch.randn(BINS, head_dim))
        self.dec_hidden = nn.Linear(head_dim, head_dim)
        self.dec_out = nn.Linear(head_dim, 4 * NUM_STEMS)
        nn.init.zeros_(self.dec_out.bias)
        with torch.no_grad():
            self.dec_out.weight.mul_(0.1)

    # -- shared pieces --------------------------------------------------------------------

    @staticmethod
    def features(x):
        """x [N, 4, 2048] -> per-bin features [N, 2048, 2], frame level [N, 1]."""
        re, im = x[:, 0:2], x[:, 2:4]
        p = re * re + im * im  # [N, 2, 2048]
        total = p[:, 0] + p[:, 1] + POWER_EPS
        logp = torch.log(total)
        level = torch.mean(logp, dim=-1, keepdim=True)
        rel = (logp - level) * 0.2
        balance = (p[:, 0] - p[:, 1]) / total
        return torch.stack([rel, balance], dim=-1), level * 0.05

    def encode(self, feats, level):
        # feats [N, 2048, 2] -> [N, 128, 64]
        n = feats.shape[0]
        parts = []
        start = 0
        for (width, count), w, b in zip(BAND_LAYOUT, self.enc_w, self.enc_b):
            seg = feats[:, start:start + width * count].reshape(n, count, width * NUM_FEATURES)
            # [count, N, fan_in] @ [count, fan_in, enc] -> [count, N, enc]
            parts.append(torch.matmul(seg.transpose(0, 1), w) + b)
            start += width * count
        e = torch.cat(parts, dim=0).transpose(0, 1)  # [N, 128, enc]
        e = F.gelu(e + self.enc_level(level).unsqueeze(1))
        return self.enc_norm(self.enc_proj(e))

    def decode(self, z, feats, x):
        # z [N, 128, 64], feats [N, 2048, 2], x [N, 4, 2048] -> stem planes [N, 16, 2048]
        return self.apply_head(self.dec_out(self.decode_hidden(z, feats)).transpose(1, 2), x)

    def decode_hidden(self, z, feats):
        """The decoder's last hidden layer per bin [N, 2048, H], the input of dec_out."""
        a = self.dec_band(self.dec_norm(z))  # [N, 128, H]
        a = torch.index_select(a, 1, self.band_index)  # [N, 2048, H]
        h = F.relu(a + self.dec_bin(feats) + self.dec_pos)
        return F.relu(self.dec_hidden(h))

    @staticmethod
    def apply_head(o, x):
        """dec_out's output o [N, 16, 2048] applied to the input planes x [N, 4, 2048]."""
        n = o.shape[0]
        # per bin and channel: softmax weights over the stems (they sum to the mixture) and a
        # bounded phase term; mask = weight * (1 + i q). Stems on the outer axis, bins inner.
        logits = o[:, 0:8].reshape(n, NUM_STEMS, 2, BINS)
        e = torch.exp(logits - torch.amax(logits, dim=1, keepdim=True))
        weight = e / torch.sum(e, dim=1, keepdim=True)
        q = MAX_PHASE_TERM * torch.tanh(o[:, 8:16].reshape(n, NUM_STEMS, 2, BINS))
        re = x[:, 0:2].unsqueeze(1)  # [N, 1, 2, 2048]
        im = x[:, 2:4].unsqueeze(1)
        out_re = weight * (re - q * im)  # [N, 4 stems, 2 ch, 2048]: plane 2s + c
        out_im = weight * (im + q * re)
        return torch.cat([out_re, out_im], dim=1).reshape(n, 16, BINS)

    # -- training: whole sequences ----------------------------------------------------------

    def latents_seq(self, x, blocks=NUM_BLOCKS):
        """x [B, T, 4, 2048] -> the latents after the first `blocks` blocks (all: the last
        block's) [B, T, 128, 64] and the per-bin features [B, T, 2048, 2], states starting at zero."""
        b, t = x.shape[:2]
        feats, level = self.features(x.reshape(b * t, 4, BINS))
        z = self.encode(feats, level).reshape(b, t, NUM_BANDS, HIDDEN)
        for block in self.blocks[:blocks]:
            z, _ = block.forward_seq(z)
        return z, feats.reshape(b, t, BINS, NUM_FEATURES)

    def decode_seq(self, z, feats, x, frames):
        """Decodes the frames (a list of indices) of latents_seq's output: [B, len(frames), 16, 2048]."""
        b, t = x.shape[0], len(frames)
        out = self.decode(z[:, frames].reshape(b * t, NUM_BANDS, HIDDEN),
                          feats[:, frames].reshape(b * t, BINS, NUM_FEATURES),
                          x[:, frames].reshape(b * t, 4, BINS))
        return out.reshape(b, t, 16, BINS)

    def forward_seq(self, x, frames=None):
        """x [B, T, 4, 2048] -> [B, T, 16, 2048], states start at zero. With frames (a
        list of frame indices) only those frames are decoded: [B, len(frames), 16, 2048]."""
        z, feats = self.latents_seq(x)
        return self.decode_seq(z, feats, x, list(range(x.shape[1])) if frames is None else frames)

    # -- inference: one frame -------------------------------------------------------------

    def forward(self, x, h1, h3, h5, h7, h9):
        """x [1, 4, 1, 2048], states [1, 128, 64] -> ([1, 16, 1, 2048], five next states)."""
        flat = x.reshape(1, 4, BINS)
        feats, level = self.features(flat)
        z = self.encode(feats, level)
        states = []
        for block, h in zip(self.blocks, (h1, h3, h5, h7, h9)):
            z, h = block.forward_step(z, h)
            states.append(h)
        out = self.decode(z, feats, flat).reshape(1, 16, 1, BINS)
        return (out, *states)


def widen(state, new, seed=0):
    """Maps a narrower network's weights (its widths are their shapes) onto the wider config `new`
    so that the wider network computes the same function: new encoder and decoder units get small
    random input weights and zero output weights, new feed-forward layers a zero output."""
    g = torch.Generator().manual_seed(seed)
    net = SeparationNet(**new)
    out = net.state_dict()
    for k, v in state.items():
        w = out[k]
        if tuple(v.shape) == tuple(w.shape):
            out[k] = v.clone()
            continue
        if any(a > b for a, b in zip(v.shape, w.shape)):
            raise SystemExit("cannot widen %s %s to %s: the starting weights are wider than the network "
                             "(give their widths: --enc-dim, --head-dim, --ffn-dim)" % (k, tuple(v.shape), tuple(w.shape)))
        grown = w.clone()
        if k.startswith("enc_proj.weight") or k == "dec_out.weight":
            grown.zero_()  # only the old inputs feed the old outputs
        elif k == "dec_hidden.weight":
            grown[:v.shape[0]] = 0  # old outputs see only old inputs
        elif k == "dec_pos":
            grown = 0.02 * torch.randn(w.shape, generator=g)
        elif k.endswith("bias") or k.startswith("enc_b"):
            grown.zero_()
        grown[tuple(slice(0, n) for n in v.shape)] = v
        out[k] = grown
    return out


def count_parameters(model):
    return sum(p.numel() for p in model.parameters())
