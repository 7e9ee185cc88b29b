/*
 * Supplies X-macro lists: each macro takes the name of another macro and applies it to every entry
 * of one group, so one expansion can declare members and another can register them. With a
 * declaring F, the entry F(TypeS32, std::int32_t, XP_Ruvi, 0) could become std::int32_t XP_Ruvi =
 * 0. The alias lists work the same way with A(name, index) and add further names for array
 * elements. Entry names are also part of the saved-game format, because SavedGame::apply writes
 * each field by the name stored in the file.
 */
#pragma once
// The persistent fields of GameState as lists, so that the members and their registration
// come from one place. Each entry: F(console type, native type, name, default).

#define MW_GAMESTATE_MISSIONS(F)                                                                 \
   F(TypeBool, bool, Miss_Hood, true) F(TypeBool, bool, Miss_MarzipelHouse, true)                \
   F(TypeBool, bool, Miss_Asylum, false) F(TypeBool, bool, Miss_Wealthy, false)                  \
   F(TypeBool, bool, Miss_Symposium, false) F(TypeBool, bool, Miss_Fair, false)

// Runs parallel to MW_GAMESTATE_MISSIONS, with the same six area suffixes in the same order, so a
// new area needs an entry in both lists. The defaults differ: Miss_Hood and Miss_MarzipelHouse
// start true, while the Entered_ flags all start false. Each line but the last needs its backslash
// directly before the line end; without it the macro ends there and the remaining entries become
// stray code.
#define MW_GAMESTATE_ENTRIES(F)                                                                  \
   F(TypeBool, bool, Entered_Hood, false) F(TypeBool, bool, Entered_MarzipelHouse, false)        \
   F(TypeBool, bool, Entered_Asylum, false) F(TypeBool, bool, Entered_Wealthy, false)            \
   F(TypeBool, bool, Entered_Symposium, false) F(TypeBool, bool, Entered_Fair, false)

// Mixes numbers and flags, so the two type columns need care: TypeS32 goes with std::int32_t and
// TypeBool with bool, and a wrong pair would have the console treat the member's memory as another
// type. GameDifficulty is the one number here that does not start at 0. The XP_,
// CombatRatingBonus, HPMaxBonus and HitCounter entries exist for Ruvi, Bram and Orrin alike, but
// only Bram and Orrin have an InParty flag.
#define MW_GAMESTATE_PLAYERSTATS(F)                                                              \
   F(TypeS32, std::int32_t, GameDifficulty, 1)                                                   \
   F(TypeS32, std::int32_t, XP_Ruvi, 0) F(TypeS32, std::int32_t, XP_Bram, 0)                     \
   F(TypeS32, std::int32_t, XP_Orrin, 0)                                                         \
   F(TypeBool, bool, BramInParty, false) F(TypeBool, bool, OrrinInParty, false)                  \
   F(TypeS32, std::int32_t, RuviCombatRatingBonus, 0)                                            \
   F(TypeS32, std::int32_t, BramCombatRatingBonus, 0)                                            \
   F(TypeS32, std::int32_t, OrrinCombatRatingBonus, 0)                                           \
   F(TypeS32, std::int32_t, RuviHPMaxBonus, 0) F(TypeS32, std::int32_t, BramHPMaxBonus, 0)       \
   F(TypeS32, std::int32_t, OrrinHPMaxBonus, 0)                                                  \
   F(TypeS32, std::int32_t, RuviHitCounter, 0) F(TypeS32, std::int32_t, BramHitCounter, 0)       \
   F(TypeS32, std::int32_t, OrrinHitCounter, 0)

// These are the only string entries in the lists. A StringTableEntry is a pointer into the string
// table and not a buffer, so native code that sets one has to store the result of
// StringTable::insert; a pointer to a temporary string would dangle. The default is a null pointer
// rather than an empty string, so test the member before passing it to a function that expects C
// text.
#define MW_GAMESTATE_COMBATSTUFF(F)                                                              \
   F(TypeString, StringTableEntry, RuviCombatEffect, nullptr)                                    \
   F(TypeString, StringTableEntry, BramCombatEffect, nullptr)                                    \
   F(TypeString, StringTableEntry, OrrinCombatEffect, nullptr)

// Fourteen separate counters, each starting at 0. The list sets no lower or upper bound, so code
// that uses up an item has to check the count before it subtracts: with BandageCount at 0, one
// more subtraction would store -1, because the type is signed. Buffs and debuffs are counted
// apart, so a change to DamageBuffCount leaves DamageDebuffCount as it was.
#define MW_GAMESTATE_ITEMS(F)                                                                    \
   F(TypeS32, std::int32_t, BandageCount, 0) F(TypeS32, std::int32_t, GauzeCount, 0)             \
   F(TypeS32, std::int32_t, FirstAidCount, 0) F(TypeS32, std::int32_t, MustardGasCount, 0)       \
   F(TypeS32, std::int32_t, WhiteChristmasCount, 0) F(TypeS32, std::int32_t, DynamiteCount, 0)   \
   F(TypeS32, std::int32_t, DamageBuffCount, 0) F(TypeS32, std::int32_t, DamageDebuffCount, 0)   \
   F(TypeS32, std::int32_t, DefenseBuffCount, 0) F(TypeS32, std::int32_t, DefenseDebuffCount, 0) \
   F(TypeS32, std::int32_t, InitiativeBuffCount, 0)                                              \
   F(TypeS32, std::int32_t, InitiativeDebuffCount, 0)                                            \
   F(TypeS32, std::int32_t, OrangeThrowingAttackCount, 0)                                        \
   F(TypeS32, std::int32_t, InvisibleBoxThrowingAttackCount, 0)

// SavedGame::apply replays a file onto a newly constructed GameState, and parseText does not
// demand any particular name, so a flag added here is simply false after loading a save written
// before it existed. After a rename, the old name in such a file no longer reaches the member. Do
// not put a two-slash comment between the entries: lines are joined before comments are removed,
// so the rest of the list would vanish.
#define MW_GAMESTATE_MOVIES(F)                                                                   \
   F(TypeBool, bool, movie_intro, false) F(TypeBool, bool, movie_houseDestroyed, false)          \
   F(TypeBool, bool, movie_slumlord, false) F(TypeBool, bool, movie_apartment1, false)           \
   F(TypeBool, bool, movie_apartment2, false) F(TypeBool, bool, movie_apartment3, false)         \
   F(TypeBool, bool, movie_apartment4, false) F(TypeBool, bool, movie_slumlordDeath, false)      \
   F(TypeBool, bool, movie_worshipingMimes, false) F(TypeBool, bool, movie_engagementRings, false) \
   F(TypeBool, bool, movie_fortuneTeller, false) F(TypeBool, bool, movie_asylumCapture, false)   \
   F(TypeBool, bool, movie_psych_meeting, false)                                                 \
   F(TypeBool, bool, movie_headPsychiatristDeath, false)                                         \
   F(TypeBool, bool, movie_chaseCharles, false) F(TypeBool, bool, movie_charlesDeath, false)     \
   F(TypeBool, bool, movie_monkeyFightingIntro, false) F(TypeBool, bool, movie_vostrelDeath, false) \
   F(TypeBool, bool, movie_scientistDeath, false) F(TypeBool, bool, movie_worldsFair, false)     \
   F(TypeBool, bool, movie_marzipelArrives, false) F(TypeBool, bool, movie_epilogue, false)      \
   F(TypeBool, bool, movie_flenmar, false)

// Two kinds of entry stand here: six collect_ZTKilled_ counters, one for each area of
// MW_GAMESTATE_MISSIONS and in its order, and six flags. The prefix is not confined to this list,
// as collect_ZTParts is a number in MW_GAMESTATE_ADVENTURE. No total is kept here; 3 for Hood and
// 2 for Asylum with the others at 0 have to be added up to 5 by the reader.
#define MW_GAMESTATE_COLLECTIBLES(F)                                                             \
   F(TypeS32, std::int32_t, collect_ZTKilled_Hood, 0)                                            \
   F(TypeS32, std::int32_t, collect_ZTKilled_MarzipelHouse, 0)                                   \
   F(TypeS32, std::int32_t, collect_ZTKilled_Asylum, 0)                                          \
   F(TypeS32, std::int32_t, collect_ZTKilled_Wealthy, 0)                                         \
   F(TypeS32, std::int32_t, collect_ZTKilled_Symposium, 0)                                       \
   F(TypeS32, std::int32_t, collect_ZTKilled_Fair, 0)                                            \
   F(TypeBool, bool, collect_ConceptArt1, false) F(TypeBool, bool, collect_ConceptArt2, false)   \
   F(TypeBool, bool, collect_ConceptArt3, false) F(TypeBool, bool, collect_ConceptArt4, false)   \
   F(TypeBool, bool, collect_BonusComic, false) F(TypeBool, bool, collect_QelPart, false)

// Every entry is a number, including those whose names read like flags, such as
// VantraFirstMissionHeard and OnSwitch, so native code should not assume that a set value is
// exactly 1. MKY_card1 is a number in this group, whereas MKY_card2 to MKY_card6 are bool entries
// in MW_GAMESTATE_MONKEY. As MKY_card1 is registered a second time later, moving this entry or its
// group can change which registration comes first.
#define MW_GAMESTATE_ADVENTURE(F)                                                                \
   F(TypeS32, std::int32_t, Lube, 0) F(TypeS32, std::int32_t, SteamingBolt, 0)                   \
   F(TypeS32, std::int32_t, WindupKey, 0) F(TypeS32, std::int32_t, adv_hobomeat, 0)              \
   F(TypeS32, std::int32_t, SocialWorkerMeatStamped, 0) F(TypeS32, std::int32_t, Gear, 0)        \
   F(TypeS32, std::int32_t, PocketLint, 0) F(TypeS32, std::int32_t, MKY_card1, 0)                \
   F(TypeS32, std::int32_t, BoardwalkTicket, 0) F(TypeS32, std::int32_t, adv_goldenHair, 0)      \
   F(TypeS32, std::int32_t, ZTPrototype, 0) F(TypeS32, std::int32_t, OnSwitch, 0)                \
   F(TypeS32, std::int32_t, adv_redTokens, 0) F(TypeS32, std::int32_t, adv_greenTokens, 0)       \
   F(TypeS32, std::int32_t, adv_blueTokens, 0) F(TypeS32, std::int32_t, SinWheel, 0)             \
   F(TypeS32, std::int32_t, InvisibleBriefcase, 0) F(TypeS32, std::int32_t, InvisibleStairs, 0)  \
   F(TypeS32, std::int32_t, InvisibleRope, 0) F(TypeS32, std::int32_t, VantraCollectible1, 0)    \
   F(TypeS32, std::int32_t, VantraCollectible2, 0) F(TypeS32, std::int32_t, VantraCollectible3, 0) \
   F(TypeS32, std::int32_t, VantraFirstMissionHeard, 0)                                          \
   F(TypeS32, std::int32_t, VantraSecondMissionHeard, 0)                                         \
   F(TypeS32, std::int32_t, VantraThirdMissionHeard, 0)                                          \
   F(TypeS32, std::int32_t, VantraZTLightFound, 0) F(TypeS32, std::int32_t, MimePopeSoul, 0)     \
   F(TypeS32, std::int32_t, SoulExtractor, 0) F(TypeS32, std::int32_t, VacuumTube, 0)            \
   F(TypeS32, std::int32_t, UltraUrine, 0) F(TypeS32, std::int32_t, collect_ZTParts, 0)

// Counters by kind of opponent, independent of one another. stats_ZTsKilled is a single number
// without an area, while MW_GAMESTATE_COLLECTIBLES keeps collect_ZTKilled_ counters by area; the
// lists declare no link between them, so changing one leaves the other untouched. A save written
// before a new counter was added loads with that counter at 0.
#define MW_GAMESTATE_KILLSTATS(F)                                                                \
   F(TypeS32, std::int32_t, stats_HobosKilled, 0) F(TypeS32, std::int32_t, stats_ZTsKilled, 0)   \
   F(TypeS32, std::int32_t, stats_AnimateTrashKilled, 0)                                         \
   F(TypeS32, std::int32_t, stats_ClownsKilled, 0) F(TypeS32, std::int32_t, stats_MimesKilled, 0) \
   F(TypeS32, std::int32_t, stats_BarbersKilled, 0)                                              \
   F(TypeS32, std::int32_t, stats_PatientsKilled, 0)                                             \
   F(TypeS32, std::int32_t, stats_OrderliesKilled, 0)                                            \
   F(TypeS32, std::int32_t, stats_PellowMenKilled, 0)                                            \
   F(TypeS32, std::int32_t, stats_WealthyMatronsKilled, 0)                                       \
   F(TypeS32, std::int32_t, stats_AnnoyingPeopleKilled, 0)                                       \
   F(TypeS32, std::int32_t, stats_GuardsKilled, 0)                                               \
   F(TypeS32, std::int32_t, stats_EvilArchitectsKilled, 0)

// Aliases: A(name, index) of the array the group registers last.
#define MW_GAMESTATE_ENEMY_ALIASES(A)                                                            \
   A(NPC_Orderly, 3) A(NPC_HeadPsychiatrist, 5) A(NPC_VuzaFurnace, 13) A(NPC_Zugthresher2, 0)    \
   A(NPC_Zugthresher3, 14) A(NPC_Guard, 16) A(NPC_AnnoyingMan, 6) A(NPC_AnnoyingWoman, 7)        \
   A(NPC_ZTP_Feet, 17) A(NPC_ZTP_Prong, 18) A(NPC_ZTP_Head, 19) A(NPC_ZugthresherPrime, 20)

// Each index picks an element of this group's own array and must not be mixed up with the enemy
// list: index 0 is NPC_AsylumScientist here and NPC_Zugthresher2 there. Writing NPC_Waiter changes
// element 13 of the array, as an alias holds no value of its own. The indices run from 0 to 15
// with 5 left out, so the array needs at least 16 elements. Inserting an element in the middle
// would shift the meaning of the later aliases.
#define MW_GAMESTATE_ADVENTURE_ALIASES(A)                                                        \
   A(NPC_AsylumScientist, 0) A(NPC_AsylumReceptionist, 1) A(NPC_Vendor, 2)                       \
   A(NPC_SymposiumReceptionist, 3) A(NPC_ManagerFrank, 4) A(NPC_ExMimeScientist, 6)              \
   A(NPC_CleanedUpHoboScientist, 7) A(NPC_DrVostrel, 8) A(NPC_GenericScientist1, 9)              \
   A(NPC_GenericScientist2, 10) A(NPC_GenericScientist3, 11) A(NPC_GenericScientist4, 12)        \
   A(NPC_Waiter, 13) A(NPC_GateAttendant, 14) A(NPC_Quelt, 15)

// After the second registration of MKY_card1 (a flag that script never reaches).
#define MW_GAMESTATE_MONKEY(F)                                                                   \
   F(TypeBool, bool, MKY_card2, false)                                                           \
   F(TypeBool, bool, MKY_card3, false) F(TypeBool, bool, MKY_card4, false)                       \
   F(TypeBool, bool, MKY_card5, false) F(TypeBool, bool, MKY_card6, false)                       \
   F(TypeBool, bool, MKY_License, false)

// The dialog group after DLG_selectedChoices, up to FirstItem.
#define MW_GAMESTATE_DIALOG_FLAGS(F)                                                             \
   F(TypeBool, bool, TalkedToTBrisko, false) F(TypeBool, bool, TBriskoInParty, false)            \
   F(TypeBool, bool, TalkedToAsylumReceptionist, false)                                          \
   F(TypeBool, bool, DoneWithAsylumScientist, false)                                             \
   F(TypeBool, bool, TalkedToAsylumScientist, false) F(TypeBool, bool, TalkedToHoboScientist, false) \
   F(TypeBool, bool, DoneWithHoboScientist, false)                                               \
   F(TypeBool, bool, TalkedToSymposiumAsylumScientist, false)                                    \
   F(TypeBool, bool, TalkedToSymposiumExMimeScientist, false)                                    \
   F(TypeBool, bool, TalkedToSymposiumHoboScientist, false)                                      \
   F(TypeBool, bool, TalkedToSymposiumReceptionist, false)                                       \
   F(TypeBool, bool, CanGotoMonkeyFights, false) F(TypeBool, bool, WonMonkeyFights, false)       \
   F(TypeBool, bool, DoneWithSymposiumReceptionist, false) F(TypeBool, bool, DoneWithVendor, false) \
   F(TypeBool, bool, TalkedToVendor, false) F(TypeBool, bool, AskedVendorRobots, false)          \
   F(TypeBool, bool, AskedVendorWeapons, false) F(TypeBool, bool, AskedVendorCandy, false)       \
   F(TypeBool, bool, AskedVendorMonkeys, false) F(TypeBool, bool, DoneWithSocialWorker, false)   \
   F(TypeBool, bool, TalkedToSocialWorker, false)                                                \
   F(TypeBool, bool, LearnedAboutEngineBuilding, false)                                          \
   F(TypeBool, bool, TalkedToSupportMime, false) F(TypeBool, bool, AskedAboutVantra, false)      \
   F(TypeBool, bool, LookedAtCrystalBall, false) F(TypeBool, bool, TalkedToSanitationWorker, false) \
   F(TypeBool, bool, DoneWithSanitationWorker, false)                                            \
   F(TypeBool, bool, AskedSlumlordApartment, false) F(TypeBool, bool, AskedSlumlordRobots, false) \
   F(TypeBool, bool, AskedSlumlordSack, false) F(TypeBool, bool, DoneWithExMimeScientist, false) \
   F(TypeBool, bool, TalkedToExMimeScientist, false) F(TypeBool, bool, VostrelSpeech, false)     \
   F(TypeBool, bool, TalkedToCharles, false) F(TypeBool, bool, TalkedToAsylumDoctor, false)      \
   F(TypeBool, bool, TalkedToBlood, false) F(TypeBool, bool, TalkedToMarzipel, false)            \
   F(TypeBool, bool, GaveMarzipelStraightJackets, false)

// The dialog group after BramWeaponBonus.
#define MW_GAMESTATE_DIALOG_LATE(F)                                                              \
   F(TypeBool, bool, ShoppingList, false) F(TypeBool, bool, PlayedAsylumIntro, false)            \
   F(TypeBool, bool, SupportZT, false) F(TypeBool, bool, AskedMarzipelAboutRoom, false)          \
   F(TypeBool, bool, PlayPellowmanConversation, false) F(TypeBool, bool, PlayCharlesConversati, false) \
   F(TypeBool, bool, PlayFirstFloor, false) F(TypeBool, bool, PlaySecondFloor, false)            \
   F(TypeBool, bool, PlayThirdFloor, false) F(TypeBool, bool, PlayQueltsDoor, false)             \
   F(TypeBool, bool, LookedAtEvilCalendar, false) F(TypeBool, bool, LookedAtHornedSkull, false)  \
   F(TypeBool, bool, LookedAtEvilComb, false) F(TypeBool, bool, PlayOrrinIntro, false)           \
   F(TypeBool, bool, PlayHarrowdeenConversation, false) F(TypeBool, bool, PlayNarratorAtStart, false) \
   F(TypeBool, bool, PlayBoothConversation1, false) F(TypeBool, bool, PlayBoothConversation2, false) \
   F(TypeBool, bool, PlayFairProng1, false) F(TypeBool, bool, PlayFairProng2, false)             \
   F(TypeBool, bool, PlayFairQuelt, false) F(TypeBool, bool, ProngDent01, false)                 \
   F(TypeBool, bool, ProngDent02, false) F(TypeBool, bool, ProngDent03, false)                   \
   F(TypeBool, bool, ProngDent04, false) F(TypeBool, bool, FairBossFightProng2Setup, false)      \
   F(TypeBool, bool, FairBossFightProng3Setup, false) F(TypeBool, bool, PlayMarzipelExit, false) \
   F(TypeBool, bool, ShownApartmentHint, false) F(TypeBool, bool, PlaySlumlordConversation, false) \
   F(TypeBool, bool, hasSeenApartmentBuilding, false)                                            \
   F(TypeS32, std::int32_t, seenRoom1, 0) F(TypeS32, std::int32_t, seenRoom2, 0)                 \
   F(TypeS32, std::int32_t, seenRoom3, 0)                                                        \
   F(TypeBool, bool, PlayQueltConversation, false) F(TypeBool, bool, PlayBloodConversation, false) \
   F(TypeBool, bool, PlayBramTrashTalk, false)

// Ten flags that are all false in a new GameState. Tutorial_Level_Up is the one name without the
// _Triggered ending, which matters to code that builds these names from parts. The last entry
// carries no backslash; when another is added below it, the former last line needs one first,
// otherwise the new entry falls outside the macro.
#define MW_GAMESTATE_TUTORIAL(F)                                                                 \
   F(TypeBool, bool, Tutorial_Level_Up, false) F(TypeBool, bool, Tutorial_Map_Tutorial_Triggered, false) \
   F(TypeBool, bool, Tutorial_First_ZT_Triggered, false)                                         \
   F(TypeBool, bool, Tutorial_T_Brisko_Triggered, false)                                         \
   F(TypeBool, bool, Tutorial_T_Brisko_Camera_Triggered, false)                                  \
   F(TypeBool, bool, Tutorial_Second_ZT_Triggered, false)                                        \
   F(TypeBool, bool, Tutorial_Cell_Transition_Triggered, false)                                  \
   F(TypeBool, bool, Tutorial_Fruit_Tree_Triggered, false)                                       \
   F(TypeBool, bool, Tutorial_Chasing_GNT_Triggered, false)                                      \
   F(TypeBool, bool, Tutorial_See_Party_Triggered, false)
