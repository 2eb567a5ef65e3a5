#pragma once

/* The Syzygy probing library's names as this program links them. Fathom and
 * the Gaviota probing library both call their set-up tb_init: Fathom's
 * public names get a prefix of their own, in the library's unit and wherever
 * its header is read. Its helper functions (attack tables) are not built. */

#define TB_NO_HELPER_API

#define tb_init fathom_tb_init
#define tb_free fathom_tb_free
#define tb_probe_wdl_impl fathom_tb_probe_wdl_impl
#define tb_probe_root_impl fathom_tb_probe_root_impl
#define tb_probe_root_dtz fathom_tb_probe_root_dtz
#define tb_probe_root_wdl fathom_tb_probe_root_wdl
#define tb_expand_mate fathom_tb_expand_mate
#define TB_LARGEST fathom_TB_LARGEST
#define TB_MaxCardinality fathom_TB_MaxCardinality
#define TB_MaxCardinalityDTM fathom_TB_MaxCardinalityDTM
#define TB_probe_dtm fathom_TB_probe_dtm
