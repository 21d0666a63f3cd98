// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Scintilla messages that the shared text-area code sends, by their numbers in Scintilla's
// public interface, which every build of it (the Qt one, the Win32 one) shares.
namespace sci {

// Names the numbers of the messages sent to Scintilla, then the argument values, notification
// flags and status codes that go with them. The numbers are a contract with the library: a wrong
// one still compiles and sends another message.
inline constexpr unsigned int ADDTEXT = 2001;
inline constexpr unsigned int CLEARALL = 2004;
inline constexpr unsigned int GETLENGTH = 2006;
inline constexpr unsigned int GETCHARAT = 2007;
// Switching collection off keeps the actions already recorded; EMPTYUNDOBUFFER drops them, without
// which a later undo would be applied to text that has changed since.
inline constexpr unsigned int SETUNDOCOLLECTION = 2012;
inline constexpr unsigned int SELECTALL = 2013;
inline constexpr unsigned int SETSAVEPOINT = 2014;
inline constexpr unsigned int SETEOLMODE = 2031;
inline constexpr unsigned int SETCODEPAGE = 2037;
// Must be paired with ENDUNDOACTION; the changes between the two are undone in one step, and pairs
// may nest.
inline constexpr unsigned int BEGINUNDOACTION = 2078;
inline constexpr unsigned int ENDUNDOACTION = 2079;
inline constexpr unsigned int SETHSCROLLBAR = 2130;
inline constexpr unsigned int GETLINEENDPOSITION = 2136;
inline constexpr unsigned int GETREADONLY = 2140;
inline constexpr unsigned int GETSELECTIONSTART = 2143;
inline constexpr unsigned int GETSELECTIONEND = 2145;
inline constexpr unsigned int GETLINECOUNT = 2154;
inline constexpr unsigned int GETMODIFY = 2159;
inline constexpr unsigned int HIDESELECTION = 2163;
inline constexpr unsigned int POSITIONFROMLINE = 2167;
inline constexpr unsigned int REPLACESEL = 2170;
inline constexpr unsigned int SETREADONLY = 2171;
inline constexpr unsigned int EMPTYUNDOBUFFER = 2175;
inline constexpr unsigned int UNDO = 2176;
inline constexpr unsigned int SETMARGINWIDTHN = 2242;
inline constexpr unsigned int SETWRAPMODE = 2268;
inline constexpr unsigned int SETSCROLLWIDTH = 2274;
inline constexpr unsigned int SETVSCROLLBAR = 2280;
inline constexpr unsigned int APPENDTEXT = 2282;
inline constexpr unsigned int SETVIEWEOL = 2356;
inline constexpr unsigned int SETDOCPOINTER = 2358;
inline constexpr unsigned int SETMODEVENTMASK = 2359;
inline constexpr unsigned int CREATEDOCUMENT = 2375;
// Gives up the reference that CREATEDOCUMENT handed to its caller. A view given the document by
// SETDOCPOINTER holds a reference of its own, so the document lives on there.
inline constexpr unsigned int RELEASEDOCUMENT = 2377;
inline constexpr unsigned int SETSTATUS = 2382;
// A failure status stays until it is cleared, so SETSTATUS with STATUS_OK has to come before the
// step being checked.
inline constexpr unsigned int GETSTATUS = 2383;
inline constexpr unsigned int ALLOCATE = 2446;
inline constexpr unsigned int SETPASTECONVERTENDINGS = 2467;
inline constexpr unsigned int SETSCROLLWIDTHTRACKING = 2516;
// The pointer leads into Scintilla's own buffer and holds only until the text changes; the same
// goes for GETRANGEPOINTER.
inline constexpr unsigned int GETCHARACTERPOINTER = 2520;
inline constexpr unsigned int SETEXTRAASCENT = 2525;
inline constexpr unsigned int GETRANGEPOINTER = 2643;
// Replaces text about to be inserted, and works only while a MOD_INSERTCHECK notification is being
// handled.
inline constexpr unsigned int CHANGEINSERTION = 2672;

inline constexpr int EOL_CRLF = 0;
inline constexpr int WRAP_NONE = 0;
inline constexpr int WRAP_WORD = 1;
inline constexpr int MOD_INSERTCHECK = 0x100000;
// Every kind of change that any version of Scintilla reports.
inline constexpr int MODEVENTMASKALL = 0x7fffff;
inline constexpr int STATUS_OK = 0;
// Splits failures from warnings: a status of 2 is a failure, 1001 only a warning.
inline constexpr int STATUS_WARN_START = 1000;
inline constexpr int DOCUMENTOPTION_STYLES_NONE = 1;

}  // namespace sci
