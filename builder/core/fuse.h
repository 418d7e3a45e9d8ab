// Joining molecular pieces: attaching a fragment at a terminal atom of the
// builder molecule, and fusing two molecules of it along a pair of matching
// bonds (two benzene rings along a C-C bond give naphthalene). Atom and
// bond indices 0-based, -1 for none.
#pragma once
#include "builder/core/edit.h"

namespace orvane {

// Words of a fuse record (BuildState::fuse_records[r]).
inline constexpr int kFuseBond = 0;     // the bond, -1 when empty
inline constexpr int kFuseXTerm = 1;    // 1..5 terminal bonds at the first atom x
inline constexpr int kFuseXCount = 6;
inline constexpr int kFuseXOther = 7;   // the non-terminal bond at x, -1
inline constexpr int kFuseYTerm = 8;    // 8..12 terminal bonds at the second atom y
inline constexpr int kFuseYCount = 13;
inline constexpr int kFuseYOther = 14;
inline constexpr int kFuseMaxTerm = 5;

// Equal codes, or single with amide or aromatic.
bool fuse_codes_compatible(int c1, int c2);
// 1 when the bond can be fused (record r filled when an end has a
// non-terminal bond and a partner bond), 0 otherwise (record emptied). An
// end with more than five terminal bonds is refused.
int fusable(BModel& m, BuildState& s, int bond, int r);
// 0 no match with record 0 (record r emptied), 1 same orientation, 2
// reversed. Clears the selection.
int fusable_match(BModel& m, BuildState& s, int bond, int r);
// Fuses the bonds of records 0 and 1: the second molecule is laid onto the
// first bond, whose atoms and their terminal neighbours go.
void fuse_selected_bonds(BModel& m, BuildState& s, EditEnv& env);
void clear_fuse_bonds(BuildState& s);
// 2 the record's bond, 1 one of its listed bonds, 0 otherwise.
int fusion_selected(const BuildState& s, int bond, int r);
// Attaches the fragment (attachment atom f) at connect_atom: both are
// consumed and their neighbours bonded with the model's code.
void attach_models(BModel& m, BuildState& s, EditEnv& env, const Molecule* fragment, int f);

}  // namespace orvane
