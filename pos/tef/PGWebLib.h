#ifndef RAVENDO_PGWEBLIB_H
#define RAVENDO_PGWEBLIB_H
/*
 * The C interface of the PayGo Web payment library (PGWebLib.so), as far as this program uses it: the
 * result codes, operations, information identifiers, data-request kinds, confirmation statuses, the
 * data-request record and the 22 entry points. Both the program (pos/tef) and the simulated library
 * (tools/pgweb-sim) are built against this file.
 *
 * Written from the vendor's published documentation, not copied from its SDK. The layout of PW_GetData
 * and PW_Operations (field order, sizes and packing) and the numeric values below MUST be checked
 * against the vendor's own header when the real library is installed: the library writes the records
 * of the array the program hands it, so a wrong size or packing corrupts memory.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t PW_BYTE;
typedef uint16_t PW_WORD;

/* Result codes (16-bit). */
enum {
    PWRET_OK = 0,
    PWRET_FROMHOSTPENDTRN = -2599,
    PWRET_FROMHOSTPOSAUTHERR = -2598,
    PWRET_FROMHOSTUSRAUTHERR = -2597,
    PWRET_FROMHOST = -2596,
    PWRET_INTERNALERR = -2591,
    PWRET_INVPARAM = -2499,
    PWRET_NOTINST = -2498,
    PWRET_MOREDATA = -2497,
    PWRET_NODATA = -2496,
    PWRET_DISPLAY = -2495,
    PWRET_INVCALL = -2494,
    PWRET_NOTHING = -2493,
    PWRET_BUFOVFLW = -2492,
    PWRET_CANCEL = -2491,
    PWRET_TIMEOUT = -2490,
    PWRET_PPNOTFOUND = -2489,
    PWRET_TRNNOTINIT = -2488,
    PWRET_DLLNOTINIT = -2487,
    PWRET_FALLBACK = -2486,
    PWRET_WRITERR = -2485
};

/* Operations of PW_iNewTransac. */
enum { PWOPER_INSTALL = 0x01, PWOPER_SALE = 0x21 };

/* Information identifiers (PW_iAddParam, PW_iGetResult, PW_GetData.wIdentificador). */
enum {
    PWINFO_OPERATION = 2,
    PWINFO_POSID = 17,
    PWINFO_AUTNAME = 21,
    PWINFO_AUTVER = 22,
    PWINFO_AUTDEV = 23,
    PWINFO_DESTTCPIP = 27,
    PWINFO_MERCHCNPJCPF = 28,
    PWINFO_AUTCAP = 36,
    PWINFO_TOTAMNT = 37,
    PWINFO_CURRENCY = 38,
    PWINFO_CURREXP = 39,
    PWINFO_FISCALREF = 40,
    PWINFO_CARDTYPE = 41,
    PWINFO_PRODUCTNAME = 42,
    PWINFO_DATETIME = 49,
    PWINFO_REQNUM = 50,
    PWINFO_AUTHSYST = 53,
    PWINFO_VIRTMERCH = 54,
    PWINFO_AUTMERCHID = 56,
    PWINFO_PHONEFULLNO = 58,
    PWINFO_FINTYPE = 59,
    PWINFO_INSTALLMENTS = 60,
    PWINFO_INSTALLMDATE = 61,
    PWINFO_PRODUCTID = 62,
    PWINFO_RESULTMSG = 66,
    PWINFO_CNFREQ = 67,
    PWINFO_AUTLOCREF = 68,
    PWINFO_AUTEXTREF = 69,
    PWINFO_AUTHCODE = 70,
    PWINFO_AUTRESPCODE = 71,
    PWINFO_DISCOUNTAMT = 73,
    PWINFO_CASHBACKAMT = 74,
    PWINFO_CARDNAME = 75,
    PWINFO_ONOFF = 76,
    PWINFO_BOARDINGTAX = 77,
    PWINFO_TIPAMOUNT = 78,
    PWINFO_INSTALLM1AMT = 79,
    PWINFO_INSTALLMAMNT = 80,
    PWINFO_RCPTFULL = 82,
    PWINFO_RCPTMERCH = 83,
    PWINFO_RCPTCHOLDER = 84,
    PWINFO_RCPTCHSHORT = 85,
    PWINFO_TRNORIGDATE = 87,
    PWINFO_TRNORIGNSU = 88,
    PWINFO_TRNORIGAMNT = 96,
    PWINFO_TRNORIGAUTH = 98,
    PWINFO_TRNORIGREQNUM = 114,
    PWINFO_TRNORIGTIME = 115,
    PWINFO_TRNORIGLOCREF = 120,
    PWINFO_CARDFULLPAN = 193,
    PWINFO_CARDEXPDATE = 194,
    PWINFO_CARDNAMESTD = 196,
    PWINFO_CARDPARCPAN = 200,
    PWINFO_BARCODENTMODE = 233,
    PWINFO_BARCODE = 234,
    PWINFO_MERCHADDDATA1 = 240,
    PWINFO_MERCHADDDATA2 = 241,
    PWINFO_MERCHADDDATA3 = 242,
    PWINFO_MERCHADDDATA4 = 243,
    PWINFO_AUTHTECHUSER = 246,
    PWINFO_PAYMNTTYPE = 7969,
    PWINFO_USINGPINPAD = 32513,
    PWINFO_PPCOMMPORT = 32514,
    PWINFO_IDLEPROCTIME = 32516,
    PWINFO_PNDAUTHSYST = 32517,
    PWINFO_PNDVIRTMERCH = 32518,
    PWINFO_PNDREQNUM = 32519,
    PWINFO_PNDAUTLOCREF = 32520,
    PWINFO_PNDAUTEXTREF = 32521
};

/* Kinds of data request (PW_GetData.bTipoDeDado). */
enum {
    PWDAT_MENU = 1,
    PWDAT_TYPED = 2,
    PWDAT_CARDINF = 3,
    PWDAT_PPENTRY = 5,
    PWDAT_PPENCPIN = 6,
    PWDAT_CARDOFF = 9,
    PWDAT_CARDONL = 10,
    PWDAT_PPCONF = 11,
    PWDAT_BARCODE = 12,
    PWDAT_PPREMCRD = 13,
    PWDAT_PPGENCMD = 14,
    PWDAT_USERAUTH = 17
};

/* Confirmation statuses of PW_iConfirmation. PWCNF_REV_FISC_AUT undoes an authorised transaction whose
 * sale could not be recorded. */
enum {
    PWCNF_CNF_AUTO = 0x00000121,
    PWCNF_CNF_MANU_AUT = 0x00003221,
    PWCNF_REV_MANU_AUT = 0x00003131,
    PWCNF_REV_PRN_AUT = 0x00013131,
    PWCNF_REV_DISP_AUT = 0x00023131,
    PWCNF_REV_COMM_AUT = 0x00033131,
    PWCNF_REV_ABORT = 0x00043131,
    PWCNF_REV_OTHER_AUT = 0x00073131,
    PWCNF_REV_PWR_AUT = 0x00083131,
    PWCNF_REV_FISC_AUT = 0x00093131
};

/* The sizes the program passes with its buffers. */
enum { PW_TAMANHO_RESULTADO = 10001, PW_TAMANHO_DISPLAY = 119786, PW_MAX_PEDIDOS = 10 };

/* One data request filled by PW_iExecTransac. Natural alignment assumed (see the note above). */
typedef struct {
    PW_WORD wIdentificador;
    PW_BYTE bTipoDeDado;
    char szPrompt[84];
    PW_BYTE bNumOpcoesMenu;
    char vszTextoMenu[40][41];
    char vszValorMenu[40][256];
    char szMascaraDeCaptura[41];
    PW_BYTE bTiposEntradaPermitidos;
    PW_BYTE bTamanhoMinimo;
    PW_BYTE bTamanhoMaximo;
    uint32_t ulValorMinimo;
    uint32_t ulValorMaximo;
    PW_BYTE bOcultarDadosDigitados;
    PW_BYTE bValidacaoDado;
    PW_BYTE bAceitaNulo;
    char szValorInicial[41];
    PW_BYTE bTeclasDeAtalho;
    char szMsgValidacao[84];
    char szMsgConfirmacao[84];
    char szMsgDadoMaior[84];
    char szMsgDadoMenor[84];
    PW_BYTE bCapturarDataVencCartao;
    uint32_t ulTipoEntradaCartao;
    PW_BYTE bItemInicial;
    PW_BYTE bNumeroCapturas;
    char szMsgPrevia[84];
    PW_BYTE bTipoEntradaCodigoBarras;
    PW_BYTE bOmiteMsgAlerta;
    PW_BYTE bIniciaPelaEsquerda;
    PW_BYTE bNotificarCancelamento;
    PW_BYTE bAlinhaPelaDireita;
} PW_GetData;

/* Declared for PW_iGetOperations; the program does not use it. */
typedef struct {
    PW_BYTE bOperType;
    char szText[21];
    char szValue[21];
} PW_Operations;

/* The 22 entry points, as the program binds them by name. */
typedef int16_t (*PW_iInit_t)(const char *pszWorkingDir);
typedef int16_t (*PW_iNewTransac_t)(PW_BYTE bOper);
typedef int16_t (*PW_iAddParam_t)(PW_WORD wParam, const char *pszValue);
typedef int16_t (*PW_iExecTransac_t)(PW_GetData vstParam[], int16_t *piNumParam);
typedef int16_t (*PW_iGetResult_t)(int16_t iInfo, char *pszData, uint32_t ulDataSize);
typedef int16_t (*PW_iConfirmation_t)(uint32_t ulResult, const char *pszReqNum, const char *pszLocRef,
                                      const char *pszExtRef, const char *pszVirtMerch, const char *pszAuthSyst);
typedef int16_t (*PW_iIdleProc_t)(void);
typedef int16_t (*PW_iGetOperations_t)(PW_BYTE bOperType, PW_Operations vstOperations[], int16_t *piNumOperations);
typedef int16_t (*PW_iPPRemoveCard_t)(void);
typedef int16_t (*PW_iPPEventLoop_t)(char *pszDisplay, uint32_t ulDisplaySize);
typedef int16_t (*PW_iPPDisplay_t)(const char *pszMsg);
typedef int16_t (*PW_iPPAbort_t)(void);
typedef int16_t (*PW_iPPGetCard_t)(uint16_t uiIndex);
typedef int16_t (*PW_iPPGoOnChip_t)(uint16_t uiIndex);
typedef int16_t (*PW_iPPGetPIN_t)(uint16_t uiIndex);
typedef int16_t (*PW_iPPGetData_t)(uint16_t uiIndex);
typedef int16_t (*PW_iPPFinishChip_t)(uint16_t uiIndex);
typedef int16_t (*PW_iPPConfirmData_t)(uint16_t uiIndex);
typedef int16_t (*PW_iPPWaitEvent_t)(uint32_t *pulEvent);
typedef int16_t (*PW_iPPGenericCMD_t)(uint16_t uiIndex);
typedef int16_t (*PW_iTransactionInquiry_t)(const char *pszXmlRequest, char *pszXmlResponse,
                                            uint32_t ulXmlResponseSize);
typedef int16_t (*PW_iPPGetUserData_t)(uint16_t uiMessageId, PW_BYTE bMinLen, PW_BYTE bMaxLen, int16_t iToutSec,
                                       char *pszData);

#ifdef __cplusplus
}
#endif

#endif
