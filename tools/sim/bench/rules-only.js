// A plain rules-only Ludo match in JavaScript: the same rules, seats and computer choice as
// `dicecourt-sim --rules-only` (four seats, the local seat playing as a computer seat chooses),
// for comparing speeds on one machine. A benchmark, not part of the game.
//
//   node tools/sim/bench/rules-only.js [matches] [Classic|Master|Quick] [seats]

'use strict';

const HOME = 56;
const LAST_OPEN = 50;

function pathSquare(slot, entry) {
    if (entry <= 50) return (13 * slot + entry) % 52;
    if (entry < HOME) return 52 + 5 * slot + (entry - 51);
    return 72 + slot;
}

function isProtected(square) {
    if (square >= 72) return true;
    if (square >= 52) return false;
    return square % 13 === 0 || square % 13 === 8;
}

const PROTECTED = Array.from({length: 76}, (_, s) => isProtected(s));

function newBoard(mode, seatCount) {
    const slots = seatCount === 2 ? [0, 2] : [0, 1, 2, 3];
    const seats = [];
    for (let seat = 0; seat < seatCount; seat++) {
        const path = [];
        for (let entry = 0; entry <= HOME; entry++) path.push(pathSquare(slots[seat], entry));
        seats.push({path, canEnterHome: false, inPlay: true, bot: seat !== seatCount - 1,
                    pawns: [0, 1, 2, 3].map(() => ({entry: -1, partner: -1, main: false}))});
    }
    return {mode, joints: mode === 'Master', homeCondition: mode !== 'Classic', seats,
            squares: Array.from({length: 76}, () => [])};
}

const seatOf = (id) => id >> 2;
const pawnOf = (board, id) => board.seats[id >> 2].pawns[id & 3];

function jointFirst(board, list) {
    return list.length >= 2 && pawnOf(board, list[0]).partner >= 0;
}

function canMove(board, seat, index, value) {
    const s = board.seats[seat];
    const pawn = s.pawns[index];
    if (pawn.entry < 0) return value === 6;
    const inJoint = pawn.partner >= 0;
    let steps = value;
    if (inJoint) {
        if (value % 2 !== 0) return false;
        steps /= 2;
    }
    const d = pawn.entry + steps;
    if (d <= HOME) {
        const list = board.squares[s.path[d]];
        if (list.length === 2 && pawnOf(board, list[0]).partner >= 0) {
            if (!inJoint || seatOf(list[0]) === seat) return false;
            return true;
        }
    }
    for (let e = pawn.entry + 1; e <= Math.min(d, HOME); e++)
        if (jointFirst(board, board.squares[s.path[e]])) return false;
    if (pawn.entry === HOME || d > HOME) return false;
    if (d > LAST_OPEN && board.homeCondition && !s.canEnterHome) return false;
    return true;
}

function moveScore(board, seat, index, steps) {
    const s = board.seats[seat];
    const pawn = s.pawns[index];
    if (pawn.entry < 0) return steps === 6 ? 300 : 0;
    if (board.mode === 'Quick' && s.canEnterHome) return 500;
    if (pawn.partner >= 0) steps = steps >> 1;
    const d = pawn.entry + steps;
    if (d > HOME) return 0;
    if (d === HOME) return 1000;
    const standsProtected = PROTECTED[s.path[pawn.entry]];
    const target = s.path[d];
    if (!standsProtected && PROTECTED[target]) return 400;
    const list = board.squares[target];
    if (list.some((id) => seatOf(id) === seat)) return 700;
    if (list.length > 0) return 500;
    if (standsProtected) return -100;
    return 0;
}

function removeFrom(list, id) {
    const at = list.indexOf(id);
    if (at >= 0) list.splice(at, 1);
}

function sendToYard(board, id) {
    const pawn = pawnOf(board, id);
    pawn.entry = -1;
    if (pawn.partner >= 0) {
        const partner = board.seats[seatOf(id)].pawns[pawn.partner];
        partner.entry = -1;
        partner.partner = -1;
        partner.main = false;
    }
    pawn.partner = -1;
    pawn.main = false;
}

// The arrival of pawn `index` (a joint's main pawn): returns {captured, home}.
function arrive(board, seat, index) {
    const s = board.seats[seat];
    const pawn = s.pawns[index];
    const square = s.path[pawn.entry];
    const list = board.squares[square];
    const arrived = [index];
    let captured = false;
    if (PROTECTED[square]) {
        if (pawn.partner >= 0) {
            const partner = s.pawns[pawn.partner];
            arrived.push(pawn.partner);
            partner.partner = -1;
            partner.main = false;
            pawn.partner = -1;
            pawn.main = false;
        }
    } else {
        const self = seat * 4 + index;
        for (let i = list.length - 1; i >= 0; i--) {
            const other = list[i];
            if (other === self || (pawn.partner >= 0 && other === seat * 4 + pawn.partner)) continue;
            const otherSeat = seatOf(other);
            if (otherSeat === seat) {
                const mate = pawnOf(board, other);
                if (board.joints && pawn.partner < 0 && mate.partner < 0) {
                    pawn.partner = other & 3;
                    pawn.main = true;
                    mate.partner = index;
                    mate.main = false;
                }
                continue;
            }
            const sameSeat = list.filter((id) => seatOf(id) === otherSeat).length;
            if (sameSeat !== 1 && !board.joints) continue;
            captured = true;
            s.canEnterHome = true;
            sendToYard(board, other);
            removeFrom(list, other);
        }
    }
    let home = 0;
    for (const a of arrived) if (s.pawns[a].entry === HOME) home++;
    return {captured, home};
}

function applyMove(board, seat, index, rolled) {
    const s = board.seats[seat];
    const pawn = s.pawns[index];
    if (pawn.entry < 0) {
        pawn.entry = 0;
        board.squares[s.path[0]].push(seat * 4 + index);
        return arrive(board, seat, index);
    }
    const partner = pawn.partner;
    const steps = partner >= 0 ? rolled >> 1 : rolled;
    const to = Math.min(pawn.entry + steps, HOME);
    const walkers = partner >= 0 ? [partner, index] : [index];
    for (const w of walkers) {
        removeFrom(board.squares[s.path[s.pawns[w].entry]], seat * 4 + w);
        s.pawns[w].entry = to;
    }
    for (const w of walkers) board.squares[s.path[to]].push(seat * 4 + w);
    return arrive(board, seat, partner >= 0 && !pawn.main ? partner : index);
}

function anyMove(board) {
    for (let seat = 0; seat < board.seats.length; seat++) {
        if (!board.seats[seat].inPlay) continue;
        for (let v = 1; v <= 6; v++)
            for (let p = 0; p < 4; p++) if (canMove(board, seat, p, v)) return true;
    }
    return false;
}

function liftLock(board) {
    if (!board.homeCondition || anyMove(board)) return;
    const saved = board.seats.map((s) => s.canEnterHome);
    board.seats.forEach((s) => { s.canEnterHome = true; });
    const locked = anyMove(board);
    board.seats.forEach((s, i) => { s.canEnterHome = locked && s.inPlay ? true : saved[i]; });
}

// splitmix64 on BigInt would be slow; a 32-bit xorshift is the plain JavaScript choice.
let rng = 0x9e3779b9;
function below(bound) {
    rng ^= rng << 13; rng >>>= 0;
    rng ^= rng >>> 17;
    rng ^= rng << 5; rng >>>= 0;
    return Math.floor((rng / 4294967296) * bound);
}

function playMatch(mode, seatCount) {
    const board = newBoard(mode, seatCount);
    const values = Array.from({length: 100}, () => 1 + below(6));
    let counter = 0;
    let onTurn = below(seatCount);
    let inPlay = seatCount;
    let rolls = 0;
    for (;;) {
        liftLock(board);
        const seat = board.seats[onTurn];
        let sixes = 0;
        let finished = false;
        for (;;) {
            let value;
            if (seat.bot) { counter++; value = values[(counter + 1) % 100]; } else value = 1 + below(6);
            rolls++;
            let another = false;
            if (value === 6) {
                another = true;
                if (++sixes >= 3) break;
            } else sixes = 0;
            const candidates = [];
            for (let p = 0; p < 4; p++) if (canMove(board, onTurn, p, value)) candidates.push(p);
            if (candidates.length === 0) break;
            let pawn = -1;
            const last = candidates[candidates.length - 1];
            if (candidates.length === 1) pawn = candidates[0];
            else if (candidates.length === 2 && seat.pawns[last].partner === candidates[0])
                pawn = seat.pawns[last].main ? candidates[0] : last;
            else {
                if (seat.bot) counter++;
                let best = -1, bestScore = 0;
                for (const p of candidates) {
                    const score = moveScore(board, onTurn, p, value);
                    if (best < 0 || score > bestScore) { best = p; bestScore = score; }
                }
                pawn = best;
            }
            const outcome = applyMove(board, onTurn, pawn, value);
            const home = seat.pawns.filter((p) => p.entry === HOME).length;
            finished = outcome.home > 0 && home >= (mode === 'Quick' ? 1 : 4);
            if (finished || !(another || outcome.captured || outcome.home > 0)) break;
        }
        if (finished) {
            seat.inPlay = false;
            if (--inPlay <= 1) return rolls;
        }
        for (let step = 1; step <= seatCount; step++) {
            const next = (onTurn + step) % seatCount;
            if (board.seats[next].inPlay) { onTurn = next; break; }
        }
    }
}

const matches = Number(process.argv[2] || 50000);
const mode = process.argv[3] || 'Classic';
const seats = Number(process.argv[4] || 4);
const start = process.hrtime.bigint();
let rolls = 0;
for (let m = 0; m < matches; m++) rolls += playMatch(mode, seats);
const wall = Number(process.hrtime.bigint() - start) / 1e9;
console.log(JSON.stringify({e: 'summary', sim: 'javascript', matches, rolls_per_match: Math.round(rolls / matches),
                            wall_s: +wall.toFixed(3), matches_per_s: +(matches / wall).toFixed(1)}));
