-------------------------------------------------------------------------------
 Model selection criteria.  Model selected has maximum value.

 Model          	M(o)   	M(h)   	M(b)  	M(bh)   	M(t)  	M(th)  	M(tb) 	M(tbh)
 Criteria       	0.61   	0.84   	0.27   	0.93   	0.58   	1.00   	0.44   	0.39
 Appropriate model probably is M(th)
 Suggested estimator: see the section for model M(th).
-------------------------------------------------------------------------------
Model	N	standarderror	low 95%conf.int.	upp 95%conf.int.	low likelyhood	upp likelyhood
M(o) of the Monograph.	192 	6.1834	184 	209	183 	207
M(h) of the Monograph.	231 	11.4720	212 	259		
M(b) of the Monograph.	201 	9.8405	189 	229	188 	226
M(bh) of the Monograph.	187 	4.3317	180 	199		
M(bh) Pollock & Otto (1983).	196 	8.0962	185 	218	184 	216
M(t) of the Monograph.	191 	5.8771	183 	207	182 	205
M(th) of Chao, Lee and Jeng (1992).	218 	13.5609	198 	252	197 	249
M(tb) of Lee and Chao (1994).	204 	15.2283	185 	246	184 	243
M(tbh) of Lee and Chao (1994).	262 	94.3106	196 	1046	194 	988
